// Ghostscript as a letter-size printer: a PostScript program to grey rasters.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/ghostscript_preview.h"

namespace gs_support {

// Grey samples are one byte each, 0 black to 255 white, stored row by row from the top without
// padding.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    int at(int col, int row) const {
        // A position outside the raster reads as white, so a caller may probe neighbours across
        // the page edge.
        if (col < 0 || row < 0 || col >= width || row >= height) return 255;
        return grey[size_t(row) * width + col];
    }
};

struct Rendered {
    // Stays -1 when the shell did not exit normally, for example when a signal ended it.
    int status = -1;
    std::string log;
    std::vector<Raster> pages;
};

// Interprets the program as a letter-size printer would, through drvhost's own
// spooler for Ghostscript, one grey raster per page (the module prints in greys).
inline Rendered ghostscript(double dpi, const std::vector<uint8_t>& program) {
    Rendered r;
    try {
        for (const host::RgbPicture& page : host::render_postscript(program, int(dpi))) {
            Raster g{page.width, page.height, std::vector<uint8_t>(size_t(page.width) * page.height)};
            for (size_t i = 0; i < g.grey.size(); ++i) g.grey[i] = page.rgb[i * 3];
            r.pages.push_back(std::move(g));
        }
        r.status = 0;
    } catch (const std::exception& e) {
        r.status = 1;
        r.log = e.what();
    }
    return r;
}

}  // namespace gs_support
