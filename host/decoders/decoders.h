// Decoders of the raster printers' device streams: each turns the bytes a module
// sent back into the dots the printer puts on paper, and stops with a DecodeError
// at the first byte it cannot account for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/decoders/printed_page.h"

namespace decoders {

enum class Dialect { sixbit24, escp24, escp9, ibm24, etx7, pcl_raster, pcl5, pcl_colour };

// Dot units per inch of each decoder's pages: across, down.
//   six-bit 360 x 180, ESC/P 24-pin 360 x 180, ESC/P 9-pin 240 x 216,
//   IBM-style 720 x 1080, ETX 7-dot 144 x 72, PCL: the raster resolution (HP-GL/2
//   in the PCL5 printer's stream: one unit per dot at that resolution).
PrintedJob decode_sixbit24(const std::vector<uint8_t>& stream);
PrintedJob decode_escp24(const std::vector<uint8_t>& stream);
PrintedJob decode_escp9(const std::vector<uint8_t>& stream);
PrintedJob decode_ibm24(const std::vector<uint8_t>& stream);
PrintedJob decode_etx7(const std::vector<uint8_t>& stream);
PrintedJob decode_pcl_raster(const std::vector<uint8_t>& stream);
PrintedJob decode_pcl5(const std::vector<uint8_t>& stream);        // HP-GL/2 and raster personalities
PrintedJob decode_pcl_colour(const std::vector<uint8_t>& stream);  // three planes, mode-2 rows

PrintedJob decode(Dialect dialect, const std::vector<uint8_t>& stream);
// The dialect of a printer deliverable by its name (escp9b-wide, pcl-300, pcl5, ...).
std::optional<Dialect> dialect_of_deliverable(const std::string& name);

}  // namespace decoders
