// A PostScript job printed the way a print spooler hands it to a printer, on
// Ghostscript (Debian's `gs`) instead of the printer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/picture_file.h"

namespace host {

// A picture with the resolution it is shown at.
struct RgbPicture : Picture {
    double dpi = 0;  // 0: not known
};

// What the spooler sends ahead of the job: definitions for the printer-only
// entries the job's prolog reads (the wait time-out of statusdict).
extern const char* const SPOOLER_PROLOGUE;

// Every page the job prints, on letter paper as the printer holds it (portrait),
// at `dpi`. A trailing abort byte (0x03) ends the job as it ends it on a printer.
// Throws std::runtime_error with Ghostscript's own complaint when it stops.
std::vector<RgbPicture> render_postscript(const std::vector<uint8_t>& stream, int dpi);

}  // namespace host
