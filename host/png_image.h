// Pictures people open: pages written as PNG (and PPM).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// An 8-bit RGB picture, width x height x 3 bytes, top row first. Throws
// std::runtime_error when the file cannot be written. dpi > 0 records the
// resolution (square pixels) for viewers that show a page at its printed size;
// dpi == 0 records only that the pixels are square.
void write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, double dpi = -1);

// The same picture as a binary PPM (P6), for tools that read film frames raw.
void write_ppm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace host
