// Decoder of the colour spool printers' stream: vector pages (packets painted
// opaquely on the device area, y up) and raster pages (yellow, magenta and cyan
// plane records, each page as often as a copies command asks). One image pixel
// per device dot: the stream carries no resolution.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/decoders/printed_page.h"

namespace decoders {

// The row records a deliverable's printer receives.
enum class CmyspoolRecords {
    as_stored,   // blank rows, raw rows and run-length rows
    expanded,    // blank and raw rows only
    fixed_rows,  // blank rows and raw rows of exactly 216 bytes, the first 8 a zero margin
};

struct CmyspoolDevice {
    int width, height;  // the device area, in dots
    CmyspoolRecords records;
};

std::optional<CmyspoolDevice> cmyspool_device_of(const std::string& deliverable);

// Every printed page in order, row 0 at the top: a vector page covers the device
// area, a raster page is as high as its planes' rows. Throws DecodeError.
std::vector<PageImage> decode_cmyspool_pages(const CmyspoolDevice& device, const std::vector<uint8_t>& stream);

// The same as a PrintedJob (one unit per dot) for a colour spool deliverable;
// nullopt for any other.
std::optional<PrintedJob> decode_cmyspool(const std::string& deliverable, const std::vector<uint8_t>& stream);

}  // namespace decoders
