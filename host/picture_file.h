// Pictures for the page file's image command, in the formats people have:
// netpbm's PPM, PGM and PBM (raw and plain, 8 or 16 bits a sample) and PNG.
// Every picture becomes 8-bit RGB; a grey or black-and-white one has equal
// red, green and blue, so it stays grey.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
};

// What is wrong with a picture file; the text starts with its path.
struct PictureFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file by its contents, not its name. Throws PictureFileError.
Picture read_picture(const std::string& path);

}  // namespace host
