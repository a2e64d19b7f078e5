/*
 * Writes an exposure as a binary PPM, interleaving the three planes pixel by pixel; stream errors
 * stick, so one check after the loops also catches a failed open.
 */
#include "film_exposure.h"

#include <fstream>
#include <stdexcept>

namespace emu {

void write_exposure_ppm(const FilmExposure& e, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << e.width << " " << e.height << "\n255\n";
    for (int row = 0; row < e.height; ++row)
        for (int x = 0; x < e.width; ++x)
            for (int pass = 0; pass < 3; ++pass) out.put(char(e.at(pass, x, row)));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace emu
