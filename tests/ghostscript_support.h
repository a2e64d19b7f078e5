// Ghostscript as a letter-size printer: a PostScript program to grey rasters.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/picture_file.h"

namespace gs_support {
namespace fs = std::filesystem;

struct Raster {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    int at(int col, int row) const {
        if (col < 0 || row < 0 || col >= width || row >= height) return 255;
        return grey[size_t(row) * width + col];
    }
};

// Ghostscript's pgmraw pages, read as the host reads every picture.
inline Raster read_pgm(const fs::path& path) {
    const host::Picture p = host::read_picture(path.string());
    Raster r{p.width, p.height, std::vector<uint8_t>(size_t(p.width) * p.height)};
    for (size_t i = 0; i < r.grey.size(); ++i) r.grey[i] = p.rgb[i * 3];
    return r;
}

struct Rendered {
    int status = -1;
    std::string log;
    std::vector<Raster> pages;
};

// Interprets the program as a letter-size printer would, one raster per page.
// Ghostscript keeps its wait time-out as a procedure: it is made a number first.
inline Rendered ghostscript(double dpi, const std::vector<uint8_t>& program) {
    char dir_template[] = "/tmp/ps-render-XXXXXX";
    const fs::path dir = mkdtemp(dir_template);
    {
        std::ofstream(dir / "page.ps", std::ios::binary)
            .write(reinterpret_cast<const char*>(program.data()), std::streamsize(program.size()));
    }
    const std::string command = "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pgmraw -r" + std::to_string(int(dpi)) +
                                " -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile=" + (dir / "page-%03d.pgm").string() +
                                " -c 'statusdict /waittimeout 300 put' -f " + (dir / "page.ps").string() + " >" +
                                (dir / "log").string() + " 2>&1";
    Rendered r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::stringstream log;
    log << std::ifstream(dir / "log").rdbuf();
    r.log = log.str();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pgm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) r.pages.push_back(read_pgm(f));
    fs::remove_all(dir);
    return r;
}

}  // namespace gs_support
