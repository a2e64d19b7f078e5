// Decoders of the compact band printers' streams (RGB rows, CMYK row commands,
// scaled bitmap blocks), in the manner of decoders.h: each turns the bytes back
// into the dots on paper and stops with a DecodeError at a byte it cannot account
// for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/driver_interface.h"
#include "host/decoders/printed_page.h"
#include "host/decoders/stream_reader.h"

namespace decoders {

// Rows of three light planes; a dot lacking red light is cyan ink, lacking green
// magenta, lacking blue yellow. One unit per dot.
PrintedJob decode_rgb_rows(const std::vector<uint8_t>& stream);
// Row commands for a 4-row head, one unit per printer dot; every "\x1bA" moves the
// head 4 rows down. The large printer ends a page with a form feed; the small one
// with 29 advances after page_advances advances of page body.
PrintedJob decode_cmyk_large(const std::vector<uint8_t>& stream);
PrintedJob decode_cmyk_small(const std::vector<uint8_t>& stream, int page_advances);
// Numbered blocks printed at their scale, in units of the finest dot (600 a
// side per inch); each page comes out as often as the copies command says.
PrintedJob decode_mono_blocks(const std::vector<uint8_t>& stream);

// Three-pass colour streams, one page per copy in device dots from the top of the
// form, the three passes overprinted; word_skip: the vertical skip is one 16-bit
// number (else a byte and a zero).
PrintedJob decode_threepass(const std::vector<uint8_t>& stream, bool word_skip);
// Star-command streams, one page per window, one unit per window dot; the window
// command's fields are in the job settings.
PrintedJob decode_star_commands(const std::vector<uint8_t>& stream);

// The stream of a compact band printer deliverable, decoded with what its
// DriverInfo says after the job; nullopt for any other deliverable.
std::optional<PrintedJob> decode_band_printer(const std::string& deliverable, const DriverInfo& info,
                                              const std::vector<uint8_t>& stream);

// Reads exactly `bytes`, or fails naming `what` at the first byte that differs.
void expect_bytes(StreamReader& in, const std::string& bytes, const std::string& what);

}  // namespace decoders
