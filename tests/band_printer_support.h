// A compact band printer module loaded in the emulated PC: options, open, colour
// and copies fields, its buffers read through the module map, and a check that
// drawing left every byte outside the named buffers alone.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "module_map.h"
#include "stream_text.h"

using Bytes = std::vector<uint8_t>;
inline Bytes times(int n, const Bytes& b) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = out + b;
    return out;
}

struct BandModule {
    explicit BandModule(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& options = {},
                        bool open_now = true)
        : s(driver_path(name)), map(ModuleMap::load(name)) {
        for (const auto& [n, v] : options) s.set_option(n, v);
        if (open_now) open();
    }
    void open() {
        EXPECT_EQ(s.open(), 0);
        copies(1);
    }
    emu::DriverSession s;
    ModuleMap map;

    DriverInfo info() const { return s.info(); }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
    }
    void grey(uint8_t v) { colour(v, v, v); }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }

    uint32_t address(const std::string& symbol) {
        const ModuleMap::Entry& e = map.at(symbol);
        return s.host().load_paragraph() * 16u + e.image_offset;
    }
    Bytes read(const std::string& symbol, uint32_t offset, size_t count) {
        return s.machine().read(address(symbol) + offset, count);
    }
    // Bytes sent by one call, the stream emptied before it.
    template <class F> Bytes sent_by(F&& f) {
        s.channel().clear();
        f();
        return s.channel().take_stream();
    }

    // The module's whole allocation with the named ranges (symbol, bytes) and the
    // framework's stack and slot frames blanked: what drawing must not change.
    Bytes outside(const std::vector<std::pair<std::string, uint32_t>>& buffers) {
        const uint32_t base = s.host().load_paragraph() * 16u;
        Bytes m = s.machine().read(base, s.host().image().total_paragraphs() * 16u);
        auto blank = [&](uint32_t from, uint32_t to) {
            std::fill(m.begin() + (from - base), m.begin() + (to - base), 0);
        };
        for (const auto& [symbol, bytes] : buffers) blank(address(symbol), address(symbol) + bytes);
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const char* f : {"host_frame", "module_frame", "slot_args", "interrupt_regs", "module_stack",
                              "module_stack_top", "dispatched_slot"}) {
            lo = std::min(lo, address(f));
            hi = std::max(hi, address(f) + 2);
        }
        blank(lo, hi);
        return m;
    }
};

#include "host/decoders/band_printers.h"
#include "host/job_runner.h"
#include "host/page_file.h"

// The page as the module's band buffers held it, band by band: ink bits per dot,
// row 0 at the top of the page.
struct DrawnPage {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
    DrawnPage(int w, int h) : width(w), height(h), ink(size_t(w) * size_t(h), 0) {}
    uint8_t& at(int x, int top_row) { return ink[size_t(top_row) * size_t(width) + size_t(x)]; }
};

// Collects drawn pages: `read_band(page)` is called after each band's drawing
// and writes that band's dots into the current page; a band at the page top
// starts a new page.
struct DrawnCapture {
    std::vector<DrawnPage> pages;
    void band(BandModule& m, int width, const std::function<void(DrawnPage&, const DriverInfo&)>& read_band) {
        const DriverInfo info = m.info();
        if (info.band_top == info.y_max) pages.emplace_back(width, info.y_max + 1);
        read_band(pages.back(), info);
    }
};

// Every dot of the drawn page must be printed at (x * sx, row * sy) of the printed
// image, and nothing else printed. Returns the number of inked dots.
inline long expect_printed_equals_drawn(const decoders::PageImage& printed, const DrawnPage& drawn, int sx, int sy,
                                        const std::string& what) {
    long dots = 0, wrong = 0;
    decoders::PageImage expected(std::max(printed.width, drawn.width * sx), std::max(printed.height, drawn.height * sy));
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const uint8_t ink = drawn.ink[size_t(y) * size_t(drawn.width) + size_t(x)];
            expected.at(x * sx, y * sy) = ink;
            dots += ink != 0;
        }
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t got = x < printed.width && y < printed.height ? printed.at(x, y) : 0;
            if (got != expected.at(x, y) && wrong++ < 5)
                ADD_FAILURE() << what << ": printed unit " << x << ", " << y << " has ink " << int(got) << ", drawn "
                              << int(expected.at(x, y));
        }
    EXPECT_EQ(wrong, 0) << what;
    return dots;
}

// A test page for a module of width x height dots: a black bar to the right edge,
// a grey block and a picture across the first band boundary (band_rows below the
// top), spans in a few colours and a lone dot in each corner.
inline host::PageFile band_test_page(const std::vector<std::pair<uint16_t, uint16_t>>& options, int width, int height,
                                     int band_rows, int copies) {
    using K = host::Command;
    host::PageFile job;
    for (const auto& [n, v] : options) job.options.push_back({false, int16_t(n), v, ""});
    host::Picture picture{37, 30, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int k = 0; k < 3; ++k) picture.rgb.push_back(uint8_t(((x / 3 + y / 2 + k) % 3) == 0 ? 0 : 255));
    job.pictures.push_back(picture);
    const int16_t x_max = int16_t(width - 1), y_max = int16_t(height - 1);
    const int16_t boundary = int16_t(y_max - band_rows);  // top row of the second band
    auto c = [](K::Kind k, std::vector<int16_t> a) { return K{k, std::move(a)}; };
    host::Page page;
    page.copies = copies;
    page.commands = {
        c(K::colour, {0, 0, 0}),
        c(K::rect, {int16_t(x_max - 20), 0, x_max, y_max}),
        c(K::span, {0, 0, 0}),
        c(K::span, {0, 0, y_max}),
        c(K::colour, {128, 128, 128}),
        c(K::rect, {5, int16_t(boundary - 9), 70, int16_t(boundary + 6)}),
        c(K::colour, {255, 0, 0}),
        c(K::rect, {80, int16_t(boundary - 30), 120, int16_t(boundary - 20)}),
        c(K::colour, {0, 200, 255}),
        c(K::span, {3, int16_t(x_max / 2), int16_t(y_max / 2)}),
        c(K::colour, {255, 255, 255}),
        c(K::span, {int16_t(x_max - 15), int16_t(x_max - 5), int16_t(y_max / 2)}),
    };
    K image{K::image, {133, int16_t(boundary + 12)}};
    image.picture = 0;
    page.commands.push_back(image);
    job.pages.push_back(page);
    return job;
}
