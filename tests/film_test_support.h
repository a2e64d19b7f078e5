// What both port-driven film recorders' tests share: the page a job draws, as
// the recorder should expose it (one plane a colour pass), worked out from the
// drawing rules of the film raster core, and a small job runner.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "emulator/film_exposure.h"
#include "host/job_runner.h"
#include "host/page_file.h"

namespace film {

// Page rows y_max .. 1 (row 0 at the top), as the recorder receives a pass.
struct ExpectedPage {
    int width, y_max;
    std::array<std::vector<uint8_t>, 3> planes;
    ExpectedPage(int w, int h) : width(w), y_max(h) {
        for (auto& p : planes) p.assign(size_t(w) * size_t(h), 0);
    }
    void put(int x, int y, const uint8_t rgb[3]) {
        if (x < 0 || x >= width || y < 1 || y > y_max) return;
        for (int k = 0; k < 3; ++k) planes[size_t(k)][size_t(y_max - y) * size_t(width) + size_t(x)] = rgb[k];
    }
};

// Spans clip to the clip window's columns, rectangles to its columns and rows,
// images to its columns only; nothing lands outside the page's columns.
inline ExpectedPage paint(const host::PageFile& job, int width, int y_max) {
    ExpectedPage e(width, y_max);
    uint8_t colour[3] = {0, 0, 0};
    // The host starts every pass with the page's first clip window.
    int cx0 = 0, cy0 = 0, cx1 = width, cy1 = y_max;
    for (const host::Command& c : job.pages.at(0).commands)
        if (c.kind == host::Command::clip) {
            cx0 = c.args[0], cy0 = c.args[1], cx1 = c.args[2], cy1 = c.args[3];
            break;
        }
    for (const host::Command& c : job.pages.at(0).commands) {
        const auto& a = c.args;
        switch (c.kind) {
            case host::Command::colour:
                for (int k = 0; k < 3; ++k) colour[k] = uint8_t(a[size_t(k)]);
                break;
            case host::Command::clip: cx0 = a[0], cy0 = a[1], cx1 = a[2], cy1 = a[3]; break;
            case host::Command::span:
                for (int x = std::max<int>(a[0], cx0); x <= std::min<int>(a[1], cx1); ++x) e.put(x, a[2], colour);
                break;
            case host::Command::rect:
                for (int y = std::max<int>(a[1], cy0); y <= std::min<int>(a[3], cy1); ++y)
                    for (int x = std::max<int>(a[0], cx0); x <= std::min<int>(a[2], cx1); ++x) e.put(x, y, colour);
                break;
            case host::Command::image: {
                const host::Picture& p = job.pictures[size_t(c.picture)];
                for (int r = 0; r < p.height; ++r)
                    for (int k = 0; k < p.width; ++k) {
                        const int x = a[0] + k;
                        if (x < cx0 || x > cx1) continue;
                        e.put(x, a[1] - r, &p.rgb[(size_t(r) * size_t(p.width) + size_t(k)) * 3]);
                    }
                break;
            }
            default: break;
        }
    }
    return e;
}

// A picture whose pixels all differ from their neighbours in every component.
inline host::Picture gradient_picture(int width, int height) {
    host::Picture p;
    p.width = width;
    p.height = height;
    for (int r = 0; r < height; ++r)
        for (int k = 0; k < width; ++k) {
            p.rgb.push_back(uint8_t(1 + (k + 3 * r) % 200));
            p.rgb.push_back(uint8_t(2 + (2 * k + r) % 199));
            p.rgb.push_back(uint8_t(3 + (k * 5 + r) % 197));
        }
    return p;
}

// The test page: rectangles, spans across band edges, an image starting above
// the band, one at x = -3, a clip window, drawing beyond the page's columns.
inline host::PageFile test_page(int width, int y_max, int copies = 1) {
    std::string t = "page copies " + std::to_string(copies) + "\n";
    auto line = [&](const std::string& s) { t += "  " + s + "\n"; };
    line("colour 200 40 10");
    line("rect 0 0 " + std::to_string(width) + " " + std::to_string(y_max));
    line("colour 10 220 30");
    line("rect 20 " + std::to_string(y_max - 40) + " 90 " + std::to_string(y_max - 3));
    line("colour 5 6 250");
    for (int y = y_max - 20; y > y_max - 60; y -= 7) line("span 100 300 " + std::to_string(y));
    line("span " + std::to_string(width - 10) + " " + std::to_string(width + 40) + " 30");
    line("colour 90 91 92");
    line("clip 50 0 400 " + std::to_string(y_max - 30));
    line("rect 0 " + std::to_string(y_max - 50) + " 1000 " + std::to_string(y_max));
    line("span 0 1000 " + std::to_string(y_max - 5));
    line("clip 0 0 " + std::to_string(width) + " " + std::to_string(y_max));
    line("colour 1 2 3");
    line("span 4 3 40");
    t += "end\n";
    host::PageFile job = host::parse_page_file(t, "test page");
    job.pictures.push_back(gradient_picture(37, 29));
    job.pictures.push_back(gradient_picture(10, 6));
    auto image = [&](int x, int y, int picture) {
        host::Command c{host::Command::image, {int16_t(x), int16_t(y)}};
        c.picture = picture;
        job.pages[0].commands.push_back(c);
    };
    image(140, y_max - 9, 0);  // its rows start in one band and run on below it
    image(-3, y_max - 70, 1);
    return job;
}

// The host's band loop over every page of the job; the module is open.
inline host::JobResult run_pages(emu::DriverSession& s, const host::PageFile& job) {
    host::JobRunner runner(s);
    host::JobResult r;
    for (size_t i = 0; i < job.pages.size(); ++i) runner.run_page(job, int(i), r);
    return r;
}

// Spans of red values along the top row of the band, from column 0 on: (count, value) each.
inline void draw_top_row(emu::DriverSession& s, const std::vector<std::pair<int, int>>& runs) {
    const int16_t top = s.info().band_top;
    int x = 0;
    for (auto [count, value] : runs) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), uint8_t(value));
        s.draw_span(int16_t(x), int16_t(x + count - 1), top);
        x += count;
    }
}

// The exposure equals the page, in every pass, and each pass brought y_max rows.
inline void expect_exposure(const emu::FilmExposure& got, const ExpectedPage& want) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.y_max);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(got.rows_received[size_t(pass)], want.y_max) << "pass " << pass;
        const auto& g = got.planes[size_t(pass)];
        const auto& w = want.planes[size_t(pass)];
        auto diff = std::mismatch(g.begin(), g.end(), w.begin());
        if (diff.first != g.end()) {
            const size_t at = size_t(diff.first - g.begin());
            ADD_FAILURE() << "pass " << pass << ": row " << at / size_t(want.width) << " column "
                          << at % size_t(want.width) << " is " << int(*diff.first) << ", drawn "
                          << int(*diff.second);
        }
    }
}

}  // namespace film
