// The paper of every printing deliverable: which sheet its paper setting gives,
// the dot pitch and dot size of its resolution mode, and where its page lies on
// the sheet, so that a decoded page can be shown as the printer prints it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "framework/driver_interface.h"
#include "host/decoders/printed_sheet.h"
#include "host/page_file.h"

namespace host {

// The value the job left option `number` at (the last one set), or `fallback`.
int option_value(const std::vector<Option>& options, int number, int fallback);

// The sheet of a decoded page of `deliverable`, from the options the job set
// and what the module published at open; nullopt for a deliverable that prints
// no paper.
std::optional<decoders::SheetLayout> printer_sheet(const std::string& deliverable, const DriverInfo& info,
                                                   const std::vector<Option>& options,
                                                   const decoders::PrintedPage& page);

}  // namespace host
