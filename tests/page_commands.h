// A host page command for the test pages that tests build in code.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/page_file.h"

inline host::Command command(host::Command::Kind kind, std::vector<int16_t> args, int picture = -1) {
    host::Command c{kind, std::move(args)};
    c.picture = picture;
    return c;
}
