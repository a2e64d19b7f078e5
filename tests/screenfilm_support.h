// The screenfilm module in the emulated PC with its camera on a serial line and
// the CGA screen, and a model of the page the host drew.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deliverables.h"
#include "emulator/cga_video.h"
#include "emulator/driver_session.h"
#include "emulator/serial_camera.h"

namespace screenfilm {

// Control points of each film type (levels 0, 17, ..., 255), per colour.
using Curve = std::array<std::array<int, 16>, 3>;
inline const std::array<Curve, 4>& film_curves() {
    static const Curve type0 = {{{0, 3, 6, 6, 9, 13, 16, 19, 22, 28, 35, 41, 51, 67, 96, 134},
                                 {0, 1, 2, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 21, 30, 42},
                                 {0, 1, 3, 3, 4, 5, 6, 8, 9, 11, 14, 16, 20, 26, 36, 50}}};
    static const Curve type1 = {{{0, 2, 5, 8, 13, 14, 16, 20, 23, 24, 26, 35, 44, 48, 55, 78},
                                 {0, 2, 4, 7, 10, 12, 13, 16, 19, 23, 26, 35, 44, 46, 60, 100},
                                 {0, 1, 3, 6, 9, 10, 13, 16, 19, 19, 22, 27, 35, 37, 50, 80}}};
    static const Curve type2 = {{{0, 5, 13, 24, 40, 44, 53, 83, 115, 132, 158, 221, 295, 367, 486, 940},
                                 {0, 2, 4, 7, 11, 12, 13, 20, 25, 26, 31, 44, 60, 74, 100, 200},
                                 {0, 1, 3, 7, 11, 15, 17, 24, 27, 29, 31, 39, 49, 55, 66, 100}}};
    static const std::array<Curve, 4> all = {type0, type1, type2, type2};
    return all;
}

// A level's exposure time: the control points joined by straight segments,
// rounded, 16-bit signed arithmetic with division toward zero.
inline int film_time(int type, int colour, int level) {
    const auto& p = film_curves()[size_t(type)][size_t(colour)];
    if (level == 255) return p[15];
    const int s = level / 17, k = level % 17;
    return p[size_t(s)] + (int16_t(int16_t((p[size_t(s) + 1] - p[size_t(s)]) * k) + 8)) / 17;
}

struct Options {
    int film_type = 0;
    int line_mode = 0;  // 0: 200 page rows, 1: 400
    int port_option = 3;
    int camera_port = 0;  // where the camera is attached
};

inline bool film_flips(int type) { return type >= 2; }

// A page as levels per page row (top first), column and colour.
struct PageLevels {
    int rows;
    std::vector<std::array<uint8_t, 3>> levels;
    explicit PageLevels(int r) : rows(r), levels(size_t(r) * 640, {0, 0, 0}) {}
    std::array<uint8_t, 3>& at(int row, int x) { return levels[size_t(row) * 640 + size_t(x)]; }
};

struct Film {
    Options options;
    emu::DriverSession s;
    emu::CgaVideo& video;
    emu::SerialCamera& camera;

    explicit Film(Options o = {}, std::filesystem::path drive_c = {})
        : options(o), s(driver_path("screenfilm"), 0, std::move(drive_c)), video(s.video()), camera(s.camera()) {
        camera.attach(o.camera_port);
        camera.set_mirror(film_flips(o.film_type));
    }

    int rows() const { return options.line_mode == 1 ? 400 : 200; }
    int16_t y_max() const { return int16_t(rows() - 1); }

    void set_options() {
        s.set_option(0, uint16_t(options.port_option));
        s.set_option(1, uint16_t(options.film_type));
        s.set_option(2, uint16_t(options.line_mode));
    }
    uint16_t open() {
        set_options();
        return s.open();
    }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    uint8_t copies_left() { return s.info().copies; }

    // The host's band loop: the drawing calls every band until end_band says
    // the page is done. Returns the number of end_band calls.
    int page(const std::function<void()>& draw) {
        for (int bands = 1;; ++bands) {
            s.begin_band();
            draw();
            if (s.end_band() == 0) return bands;
            if (bands > 100) throw std::runtime_error("the page never ends");
        }
    }

    // Commands the camera took since the last call.
    std::vector<std::string> take_commands() {
        std::vector<std::string> all = camera.commands();
        std::vector<std::string> fresh(all.begin() + long(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    size_t seen_ = 0;
};

// Draws on a Film and keeps the levels the page should show.
struct Drawing {
    Film& f;
    PageLevels page;
    explicit Drawing(Film& film) : f(film), page(film.rows()) {}

    // Spans go through the level map, whose levels have the colour's own time.
    void rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::array<uint8_t, 3> rgb) {
        f.colour(rgb[0], rgb[1], rgb[2]);
        f.s.fill_rect(x0, y0, x1, y1);
    }
    void model_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::array<uint8_t, 3> rgb) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) page.at(f.y_max() - y, x) = rgb;
    }
    // The rows of a picture inside the current band, as the host sends them.
    void image(int16_t x, int16_t y_top, const std::vector<std::vector<uint8_t>>& rows) {
        const DriverInfo info = f.s.info();
        int first = -1;
        for (int r = 0; r < int(rows.size()); ++r) {
            const int y = y_top - r;
            if (y > info.band_top || y < info.band_bottom) continue;
            if (first < 0) {
                first = r;
                f.s.begin_image({x, int16_t(y), int16_t(rows[0].size() / 3)});
            }
            f.s.image_row(rows[size_t(r)]);
        }
    }
    void model_image(int16_t x, int16_t y_top, const std::vector<std::vector<uint8_t>>& rows) {
        for (int r = 0; r < int(rows.size()); ++r)
            for (int i = 0; i < int(rows[size_t(r)].size() / 3); ++i)
                for (int c = 0; c < 3; ++c) page.at(f.y_max() - (y_top - r), x + i)[size_t(c)] = rows[size_t(r)][size_t(3 * i + c)];
    }
};

inline std::vector<std::vector<uint8_t>> gradient_rows(int rows) {
    std::vector<std::vector<uint8_t>> all;
    for (int r = 0; r < rows; ++r) {
        std::vector<uint8_t> row;
        for (int i = 0; i < 256; ++i) row.insert(row.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(0)});
        all.push_back(row);
    }
    return all;
}


// Every pixel's total exposure per colour is the film's time for its level.
inline void expect_film_shows(Film& f, PageLevels& page) {
    EXPECT_TRUE(f.camera.problems().empty()) << f.camera.problems().front();
    int wrong = 0;
    for (int colour = 0; colour < 3; ++colour)
        for (int row = 0; row < f.rows(); ++row)
            for (int x = 0; x < 640; ++x) {
                const uint32_t want = uint32_t(film_time(f.options.film_type, colour, page.at(row, x)[size_t(colour)]));
                const uint32_t got = f.camera.exposure(colour, row, x);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "colour " << colour << " row " << row << " x " << x << ": " << got << " for "
                                  << want;
            }
    EXPECT_EQ(wrong, 0);
}

}  // namespace screenfilm
