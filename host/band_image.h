// A raster module's band buffer seen from the emulated PC, and whole pages put
// together from its bands, written as PNG (or encoded as PBM for one plane, PPM
// for the four planes K, C, M, Y).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "emulator/module_map.h"

namespace host {

// The band buffer as the module holds it, read through its `raster_band` record.
struct RasterBandView {
    int planes = 0, row_bytes = 0, rows = 0;  // rows: band_top - band_bottom + 1
    int16_t band_top = 0, band_bottom = 0, right_extent = -1;
    std::vector<uint8_t> bytes;  // plane after plane, each `rows` rows of row_bytes
    bool dot(int plane, int row, int x) const {
        return bytes[size_t(plane) * size_t(rows) * size_t(row_bytes) + size_t(row) * size_t(row_bytes) +
                     size_t(x / 8)] &
               (0x80 >> (x % 8));
    }
};
RasterBandView read_raster_band(emu::DriverSession& session, const ModuleMap& map);
// The PCL printers' own buffers in the same view (row 0 = band_top, 1 = ink):
// pclcolour's three planes of light become the C, M, Y inks of a four-plane view
// (K empty); pcl5's raster band, stored bottom row first, is turned round.
RasterBandView read_pclcolour_band(emu::DriverSession& session, const ModuleMap& map);
RasterBandView read_pcl5_band(emu::DriverSession& session, const ModuleMap& map);
// Whichever of the above the module's map shows it has.
RasterBandView read_band_buffer(emu::DriverSession& session, const ModuleMap& map);

// One rendering of a page: dots by plane, page row y_max first.
class PageCanvas {
public:
    PageCanvas(int width, int height, int planes)
        : width_(width), height_(height), planes_(planes), ink_(size_t(width) * height * planes, 0) {}
    int width() const { return width_; }
    int height() const { return height_; }
    int planes() const { return planes_; }
    // y is the page row (0 at the bottom).
    bool ink(int plane, int x, int y) const { return ink_[index(plane, x, y)] != 0; }
    void add_band(const RasterBandView& band);
    // P4 for one plane (1 = ink), P6 for four (white paper, each ink taking its colour away).
    std::string encode() const;
    // White paper, ink black (one plane) or taking its colour away; top row first.
    std::vector<uint8_t> rgb() const;
    void write(const std::string& path) const;  // as PNG
    bool operator==(const PageCanvas& o) const {
        return width_ == o.width_ && height_ == o.height_ && planes_ == o.planes_ && ink_ == o.ink_;
    }

private:
    size_t index(int plane, int x, int y) const {
        return (size_t(plane) * height_ + size_t(height_ - 1 - y)) * width_ + size_t(x);
    }
    int width_, height_, planes_;
    std::vector<uint8_t> ink_;
};

// Collects the pages of a job band by band: call band_drawn() after each band's
// drawing calls, before end_band. A band at the top of the page starts a page.
class BandCapture {
public:
    BandCapture(emu::DriverSession& session, ModuleMap map) : session_(session), map_(std::move(map)) {}
    void band_drawn();
    const std::vector<PageCanvas>& pages() const { return pages_; }

private:
    emu::DriverSession& session_;
    ModuleMap map_;
    std::vector<PageCanvas> pages_;
};

// The map mkmz wrote for a module image: <build>/module-objects/<name>.map beside
// <build>/drivers/<name>.drv.
std::string default_map_path(const std::string& module_path);

}  // namespace host
