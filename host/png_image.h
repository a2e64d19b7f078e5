// Pictures people open: pages written as PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// An 8-bit RGB picture, width x height x 3 bytes, top row first. Throws
// std::runtime_error when the file cannot be written.
void write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace host
