// drvhost --printed for the printing and plotting deliverables: the device
// stream turned back into what the device puts on paper, one picture a sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "host/ghostscript_preview.h"
#include "host/page_file.h"

namespace host {

struct PrintedPreview {
    std::vector<RgbPicture> pictures;
    std::string what;  // "printed page(s)", "plotted copies"
};

// The sheets of a finished job of `deliverable` (the module in `session`, run
// with `options`): a printer's whole sheet per printed page at its stream's own
// resolution, PostScript pages rendered at `dpi`, a plotter's copies. Throws
// std::runtime_error (decoders::DecodeError naming the stream byte) when the
// stream cannot be shown, and for a deliverable that prints nothing.
PrintedPreview printed_preview(const std::string& deliverable, emu::DriverSession& session,
                               const std::vector<Option>& options, const std::vector<uint8_t>& stream, int dpi);

// PREFIX-1.png, PREFIX-2.png, ... with their resolutions recorded.
void write_pictures(const std::vector<RgbPicture>& pictures, const std::string& prefix);

}  // namespace host
