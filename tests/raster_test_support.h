// A raster module loaded in the emulated PC with its band buffer in view.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "host/band_image.h"
#include "host/decoders/printed_page.h"
#include "host/job_runner.h"
#include "module_map.h"

struct RasterModule {
    explicit RasterModule(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& options = {},
                          const std::string& path = "")
        : s(path.empty() ? driver_path(name) : path), map(ModuleMap::load(name)) {
        for (const auto& [n, v] : options) s.set_option(n, v);
        EXPECT_EQ(s.open(), 0);
        copies(1);
    }
    emu::DriverSession s;
    ModuleMap map;

    DriverInfo info() const { return s.info(); }
    host::RasterBandView band() { return host::read_raster_band(s, map); }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    // One band's byte of a plane: band row r (0 = band_top), byte column c.
    uint8_t byte(int plane, int row, int column) {
        const host::RasterBandView v = band();
        return v.bytes[size_t(plane) * v.rows * v.row_bytes + size_t(row) * v.row_bytes + size_t(column)];
    }
    void image(int16_t x, int16_t y, const std::vector<std::vector<uint8_t>>& rows, int16_t width = -1) {
        const int16_t w = width >= 0 ? width : int16_t(rows.empty() ? 0 : rows[0].size() / 3);
        s.begin_image({x, y, w, int16_t(rows.size()), w, int16_t(rows.size())});
        for (const auto& r : rows) s.image_row(r);
    }

    // The module image's code and far segments, except the band buffer and the
    // error rows that drawing may change: anything else written there is a stray.
    std::vector<uint8_t> outside_buffers() {
        const uint32_t base = s.host().load_paragraph() * 16u;
        const uint32_t data = s.host().data_segment() * 16u;
        std::vector<uint8_t> m = s.machine().read(base, data - base);
        const host::RasterBandView v = band();
        auto blank = [&](const std::string& symbol, uint32_t bytes) {
            const uint32_t at = map.at(symbol).image_offset;
            std::fill(m.begin() + at, m.begin() + at + bytes, 0);
        };
        const uint32_t planes = uint32_t(v.planes);
        const uint32_t plane_bytes = s.machine().read16(
            emu::linear(s.host().data_segment(), map.at("raster_band").segment_offset) + 4);
        blank("_ZN12_GLOBAL__N_112band_buffer_E", planes * plane_bytes);
        blank("_ZN12_GLOBAL__N_111error_rows_E", planes * uint32_t(v.row_bytes) * 8 * 2);
        return m;
    }
};

inline std::vector<uint8_t> rgb_row(const std::vector<std::array<uint8_t, 3>>& pixels) {
    std::vector<uint8_t> row;
    for (const auto& p : pixels) row.insert(row.end(), p.begin(), p.end());
    return row;
}

// The printed paper of one rendering dot for dot against the page the band buffer
// held (paper row 0 = page row y_max): the same inks everywhere, the first few
// differences reported. Returns the number of inked dots.
inline long expect_printed_as_drawn(const host::PageCanvas& drawn, const decoders::PageImage& paper, size_t rendering) {
    const int w = paper.width, h = paper.height;
    long dots = 0, wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t expected = 0;
            for (int k = 0; k < drawn.planes(); ++k)
                if (drawn.ink(k, x, y)) expected |= decoders::ink_of_plane(k);
            const uint8_t got = paper.at(x, h - 1 - y);
            dots += expected != 0;
            if (got != expected && wrong++ < 5)
                ADD_FAILURE() << "rendering " << rendering + 1 << " dot " << x << ", " << y << ": printed " << int(got)
                              << ", drawn " << int(expected);
        }
    EXPECT_EQ(wrong, 0);
    return dots;
}

// A job run the host's way in `s`; its pages put together from the module's bands.
inline std::vector<host::PageCanvas> drawn_pages(emu::DriverSession& s, const std::string& name,
                                                 const host::PageFile& job) {
    host::BandCapture capture(s, ModuleMap::load(name));
    host::JobRunner runner(s);
    runner.on_band_drawn([&] { capture.band_drawn(); });
    runner.run(job);
    return capture.pages();
}
