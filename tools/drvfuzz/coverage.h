// Which bytes of a module's code ran, over any number of sessions: every basic
// block the processor enters in the loaded image marks its bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "emulator/machine.h"

namespace fuzz {

class Coverage {
public:
    // Watches the machine's runs from now on; the image lies at `load_paragraph`.
    void watch(emu::Machine& machine, uint16_t load_paragraph, uint32_t image_bytes);
    // Whether any byte in [from, to) of the image ran.
    bool ran_between(uint32_t from, uint32_t to) const;

private:
    static void observe(void* self, uint32_t address, uint32_t size);
    std::vector<bool> ran_;  // by image offset
    uint32_t base_ = 0;
};

}  // namespace fuzz
