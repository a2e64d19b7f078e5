// Spans, rectangles, halftones and error-diffused image rows, read back from the
// band buffer of the raster modules.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <random>

#include "host/job_runner.h"
#include "page_commands.h"
#include "raster_test_support.h"

namespace {
using Pixel = std::array<uint8_t, 3>;

// The ordered pattern cells as printed: level index -> row -> {even, odd} byte.
const uint8_t PATTERNS[17][8][2] = {
    {{0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},
    {{0x77, 0x77}, {0xFF, 0xFF}, {0xDD, 0xDD}, {0xFF, 0xFF}, {0x77, 0x77}, {0xFF, 0xFF}, {0xDD, 0xDD}, {0xFF, 0xFF}},
    {{0x55, 0x55}, {0xFF, 0xFF}, {0x55, 0x55}, {0xFF, 0xFF}, {0x55, 0x55}, {0xFF, 0xFF}, {0x55, 0x55}, {0xFF, 0xFF}},
    {{0xEE, 0xEE}, {0x55, 0x55}, {0xBB, 0xBB}, {0x55, 0x55}, {0xEE, 0xEE}, {0x55, 0x55}, {0xBB, 0xBB}, {0x55, 0x55}},
    {{0xEA, 0xEA}, {0x55, 0x55}, {0xAE, 0xAE}, {0x55, 0x55}, {0xEA, 0xEA}, {0x55, 0x55}, {0xAE, 0xAE}, {0x55, 0x55}},
    {{0xAA, 0xAA}, {0x55, 0x55}, {0xAA, 0xAA}, {0x55, 0x55}, {0xAA, 0xAA}, {0x55, 0x55}, {0xAA, 0xAA}, {0x55, 0x55}},
    {{0xAA, 0x2A}, {0x55, 0x51}, {0x8A, 0xAA}, {0x54, 0x55}, {0x2A, 0xAA}, {0x55, 0x55}, {0xAA, 0x8A}, {0x55, 0x55}},
    {{0x8C, 0x8C}, {0x32, 0x32}, {0xC8, 0xC8}, {0x23, 0x23}, {0x8C, 0x8C}, {0x32, 0x32}, {0xC8, 0xC8}, {0x23, 0x23}},
    {{0xA4, 0x90}, {0x0A, 0x49}, {0x90, 0xA4}, {0x49, 0x0A}, {0xA4, 0x90}, {0x0A, 0x49}, {0x90, 0xA4}, {0x49, 0x0A}},
    {{0x88, 0x88}, {0x11, 0x11}, {0x44, 0x44}, {0x22, 0x22}, {0x88, 0x88}, {0x11, 0x11}, {0x44, 0x44}, {0x22, 0x22}},
    {{0x21, 0x42}, {0x84, 0x10}, {0x21, 0x04}, {0x08, 0x41}, {0x42, 0x08}, {0x08, 0x21}, {0x22, 0x84}, {0x88, 0x10}},
    {{0x10, 0x82}, {0x02, 0x08}, {0x20, 0x21}, {0x08, 0x04}, {0x82, 0x00}, {0x08, 0x42}, {0x41, 0x10}, {0x04, 0x01}},
    {{0x12, 0x90}, {0x40, 0x02}, {0x02, 0x10}, {0x10, 0x80}, {0x40, 0x02}, {0x02, 0x10}, {0x08, 0x80}, {0x40, 0x02}},
    {{0x22, 0x90}, {0x00, 0x01}, {0x02, 0x10}, {0x20, 0x80}, {0x00, 0x01}, {0x02, 0x10}, {0x20, 0x80}, {0x00, 0x01}},
    {{0x00, 0x80}, {0x20, 0x00}, {0x00, 0x04}, {0x02, 0x00}, {0x00, 0x02}, {0x08, 0x00}, {0x00, 0x01}, {0x00, 0x00}},
    {{0x00, 0x80}, {0x00, 0x00}, {0x00, 0x00}, {0x10, 0x00}, {0x00, 0x00}, {0x00, 0x04}, {0x00, 0x00}, {0x10, 0x00}},
    {{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}},
};

enum { K, C, M, Y };

// escp9colour-wide at 60 x 72 on paper 0: 480 x 720 dots, 24-row bands, ramp from 0.
TEST(RasterSpans, MasksAndInksInEachPlane) {
    struct Case {
        const char* what;
        Pixel colour;
        int16_t x0, x1;
        int row;  // band row (0 = band_top); -1 = one row above the band, 24 = one below
        std::vector<std::array<int, 4>> expected;  // plane, band row, byte column, value
        int right_extent;
    };
    const Case cases[] = {
        {"x 3..5 in one byte", {0, 0, 0}, 3, 5, 0, {{K, 0, 0, 0x1C}, {C, 0, 0, 0}, {M, 0, 0, 0}, {Y, 0, 0, 0}}, 0},
        {"x 6..9 over two bytes", {0, 0, 0}, 6, 9, 3, {{K, 3, 0, 0x03}, {K, 3, 1, 0xC0}, {K, 3, 2, 0}}, 1},
        {"bottom row of the band", {0, 0, 0}, 0, 7, 23, {{K, 23, 0, 0xFF}, {K, 22, 0, 0}}, 0},
        // Grey 128 is level 127, index 8; band_top 719 takes cell row 7.
        {"grey prints black ink only", {128, 128, 128}, 0, 15, 0, {{K, 0, 0, 0x49}, {K, 0, 1, 0x0A}, {C, 0, 0, 0}, {M, 0, 0, 0}, {Y, 0, 0, 0}}, 1},
        {"blue: cyan and magenta", {0, 0, 255}, 0, 7, 0, {{K, 0, 0, 0}, {C, 0, 0, 0xFF}, {M, 0, 0, 0xFF}, {Y, 0, 0, 0}}, 0},
        {"red: magenta and yellow", {255, 0, 0}, 0, 7, 0, {{K, 0, 0, 0}, {C, 0, 0, 0}, {M, 0, 0, 0xFF}, {Y, 0, 0, 0xFF}}, 0},
        {"x_right < x_left", {0, 0, 0}, 9, 6, 0, {{K, 0, 0, 0}, {K, 0, 1, 0}}, -1},
        {"row above the band", {0, 0, 0}, 0, 7, -1, {{K, 0, 0, 0}}, -1},
        {"row below the band", {0, 0, 0}, 0, 7, 24, {{K, 23, 0, 0}}, -1},
        {"the last dot of the page", {0, 0, 0}, 470, 600, 0, {{K, 0, 58, 0x03}, {K, 0, 59, 0xFF}, {K, 0, 60, 0}}, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m("escp9colour-wide");
        const int16_t top = m.info().band_top;
        m.colour(c.colour[0], c.colour[1], c.colour[2]);
        m.s.draw_span(c.x0, c.x1, int16_t(top - c.row));
        for (const auto& [plane, row, column, value] : c.expected)
            EXPECT_EQ(m.byte(plane, row, column), value) << "plane " << plane << " row " << row << " byte " << column;
        EXPECT_EQ(m.band().right_extent, c.right_extent);
    }
}

TEST(RasterSpans, WhiteErasesEveryPlane) {
    RasterModule m("escp9colour-wide");
    const int16_t top = m.info().band_top;
    for (Pixel p : {Pixel{0, 0, 0}, Pixel{0, 0, 255}, Pixel{255, 0, 0}}) {
        m.colour(p[0], p[1], p[2]);
        m.s.draw_span(0, 15, top);
    }
    m.colour(255, 255, 255);
    m.s.draw_span(2, 12, top);
    // Each span replaced every plane: red left magenta and yellow, white cut them.
    for (int k = 0; k < 4; ++k) {
        const bool inked = k == M || k == Y;
        EXPECT_EQ(m.byte(k, 0, 0), inked ? 0xC0 : 0) << k;
        EXPECT_EQ(m.byte(k, 0, 1), inked ? 0x07 : 0) << k;
    }
}

// Every page row y takes row y mod 8 of the cell, and each byte the cell byte of
// its own offset's parity.
TEST(RasterHalftone, OrderedCellsByRowAndByteParity) {
    struct Case {
        std::string name;
        uint8_t grey;
        int level_index;
    };
    // Grey 100 gives level 99 (index 6), grey 130 level 130 (index 8) on a ramp from 0.
    const Case cases[] = {{"escp9colour-wide", 100, 6}, {"escp9-wide", 130, 8}, {"escp24-180", 130, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterModule m(c.name);
        const int16_t top = m.info().band_top;
        const int row_bytes = m.band().row_bytes;
        m.colour(c.grey, c.grey, c.grey);
        for (int r = 0; r < 8; ++r) m.s.draw_span(0, 23, int16_t(top - r));
        for (int r = 0; r < 8; ++r) {
            const int y = top - r;
            for (int col = 0; col < 3; ++col) {
                const int parity = (r * row_bytes + col) & 1;  // odd row_bytes flips it from row to row
                EXPECT_EQ(m.byte(K, r, col), PATTERNS[c.level_index][y % 8][parity]) << "row " << r << " byte " << col;
            }
        }
    }
}

TEST(RasterHalftone, EndsOfTheRampWithEitherMethod) {
    for (uint16_t method : {0, 1}) {
        RasterModule m("escp9-wide", {{4, method}});
        const int16_t top = m.info().band_top;
        m.colour(0, 0, 0);
        m.s.draw_span(0, 31, top);
        m.colour(255, 255, 255);
        m.s.draw_span(8, 15, top);
        EXPECT_EQ(m.byte(K, 0, 0), 0xFF) << method;
        EXPECT_EQ(m.byte(K, 0, 1), 0x00) << method;
        EXPECT_EQ(m.byte(K, 0, 3), 0xFF) << method;
    }
}

TEST(RasterHalftone, RandomPairsHoldTheExactDotCount) {
    // Grey 127 is level 126: (256 - 126) / 16 = 8 dots in every 16.
    RasterModule m("escp9-wide", {{4, 1}});
    const int16_t top = m.info().band_top;
    m.colour(127, 127, 127);
    for (int r = 0; r < 4; ++r) m.s.draw_span(0, 63, int16_t(top - r));
    bool differ = false;
    for (int r = 0; r < 4; ++r)
        for (int pair = 0; pair < 4; ++pair) {
            const uint8_t a = m.byte(K, r, 2 * pair), b = m.byte(K, r, 2 * pair + 1);
            EXPECT_EQ(std::bitset<8>(a).count() + std::bitset<8>(b).count(), 8u) << r << " " << pair;
            differ = differ || a != m.byte(K, 0, 0);
        }
    EXPECT_TRUE(differ) << "the masks are drawn afresh";
}

// The first masks of a load, worked from the seed 0x7265 and the increment
// 0x9248: the states 0xA095, 0xA65B, 0x6714, 0x9F2B give bits 9, 5, 1, 2. Grey
// 250 is level 250, one dot in 16; each mask's low byte goes first.
TEST(RasterHalftone, RandomMasksFromTheSeed) {
    RasterModule m("escp9-wide", {{4, 1}});
    const int16_t top = m.info().band_top;
    m.colour(250, 250, 250);
    m.s.draw_span(0, 63, top);
    const uint8_t expected[8] = {0x00, 0x02, 0x20, 0x00, 0x02, 0x00, 0x04, 0x00};
    for (int col = 0; col < 8; ++col) EXPECT_EQ(m.byte(K, 0, col), expected[col]) << "byte " << col;
}

// The first black span of a job in a mode whose ramp starts at 112 prints level
// 112 (index 7); a later job in mode 0 prints solid black, not the cached level.
TEST(RasterHalftone, LevelCacheStartsAfreshAtEveryOpen) {
    RasterModule m("escp9colour-wide", {{2, 2}});
    int16_t top = m.info().band_top;
    m.colour(0, 0, 0);
    m.s.draw_span(0, 7, top);
    EXPECT_EQ(m.byte(K, 0, 0), PATTERNS[7][top % 8][0]);
    m.s.close(0);
    m.s.set_option(2, 0);
    m.s.open();
    top = m.info().band_top;
    m.s.draw_span(0, 7, top);
    EXPECT_EQ(m.byte(K, 0, 0), 0xFF);
}

TEST(RasterSpans, OnePlaneReadsRedOnly) {
    RasterModule m("escp9-wide");
    const int16_t top = m.info().band_top;
    m.colour(0, 255, 255);
    m.s.draw_span(0, 7, top);
    m.colour(255, 0, 0);
    m.s.draw_span(8, 15, top);
    EXPECT_EQ(m.byte(K, 0, 0), 0xFF);
    EXPECT_EQ(m.byte(K, 0, 1), 0x00);
}

TEST(RasterRects, ClippedToTheWindowAndTheBand) {
    RasterModule m("escp9-wide");  // 120-row bands
    const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
    m.colour(0, 0, 0);
    m.s.fill_rect(0, -50, 7, 30000);  // the whole band, every row
    for (int r : {0, 60, 119}) EXPECT_EQ(m.byte(K, r, 0), 0xFF) << r;
    m.s.set_clip(100, int16_t(bottom + 10), 200, int16_t(top - 10));
    m.s.fill_rect(0, bottom, 400, top);
    EXPECT_EQ(m.byte(K, 5, 13), 0) << "above the clip window";
    EXPECT_EQ(m.byte(K, 10, 12), 0x0F) << "x 100 is bit 3 of byte 12";
    EXPECT_EQ(m.byte(K, 10, 24), 0xFF);
    EXPECT_EQ(m.byte(K, 10, 25), 0x80) << "x 200 is the last";
    EXPECT_EQ(m.byte(K, 10, 26), 0);
    // A span ignores the clip window's rows but keeps its x range.
    m.s.draw_span(0, 400, int16_t(top - 1));
    EXPECT_EQ(m.byte(K, 1, 12), 0x0F);
    EXPECT_EQ(m.byte(K, 1, 26), 0);
}

// Clip windows and options beyond the page never write outside the buffers.
TEST(RasterSafety, HostValuesBeyondThePageStayInsideTheBuffers) {
    for (const char* name : {"escp9colour-wide", "escp24-180", "sixbit-colour", "escp9-narrow"}) {
        SCOPED_TRACE(name);
        RasterModule m(name, {{1, 9}, {2, 5}, {3, 7}, {3, 0xFFFF}, {2, 0x8000}});
        const std::vector<uint8_t> before = m.outside_buffers();
        const DriverInfo info = m.info();
        m.colour(10, 20, 30);
        m.s.set_clip(-32768, -32768, 32767, 32767);
        m.s.draw_span(-32768, 32767, info.band_top);
        m.s.fill_rect(-32768, -32768, 32767, 32767);
        m.s.begin_image({-3000, info.band_top, 8000, 2, 0, 0});
        m.s.image_row(std::vector<uint8_t>(3 * 8000, 0));
        m.s.begin_image({int16_t(info.x_max - 3), info.band_top, 30000, 2, 0, 0});
        m.s.image_row(std::vector<uint8_t>(3 * 5000, 0));
        // Rows above the band, and more rows than announced, are ignored.
        m.s.begin_image({0, int16_t(info.band_top + 5), 8, 3, 0, 0});
        for (int i = 0; i < 3; ++i) m.s.image_row(std::vector<uint8_t>(24, 0));
        m.s.begin_image({0, info.band_bottom, 8, 1, 0, 0});
        for (int i = 0; i < 5; ++i) m.s.image_row(std::vector<uint8_t>(24, 0));
        EXPECT_EQ(m.outside_buffers(), before);
        EXPECT_EQ(m.byte(K, m.band().rows - 1, 0), 0xFF) << "the one announced row";
        const host::RasterBandView v = m.band();
        EXPECT_EQ(v.right_extent, info.x_max / 8);
        // The page's last dot is drawn, the band row's bytes past it are not.
        for (int col = info.x_max / 8 + 1; col < v.row_bytes; ++col) ASSERT_EQ(m.byte(K, 0, col), 0) << col;
    }
}

// Error diffusion on a 4 x 2 grey picture, worked by hand from the rule: a dot
// when the value is at most 128; error (v - 255) / 2 without, (v + DOT_WEIGHT -
// 256) / 2 with a dot, truncated toward zero.
TEST(RasterImages, GreyPictureFollowsTheDiffusionRule) {
    struct Case {
        uint16_t mode;
        uint8_t row0, row1;  // dots of x 0..3 as the high nibble
    };
    // DOT_WEIGHT 256 (mode 0): v 128 dot e 64; 192 - e -31; 97 dot e 48; 176 - e -39;
    //   next row: 192 - e -31; 66 dot e 33; 209 - e -23; 66 dot.
    // DOT_WEIGHT 512 (mode 2): 128 dot e 192; 320 - e 32; 160 - e -47; 81 dot e 168;
    //   next row: 320 - e 32; 192 - e -31; 50 dot e 153; 449 - .
    const Case cases[] = {{0, 0xA0, 0x50}, {2, 0x90, 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RasterModule m("escp9-wide", {{2, c.mode}});
        const int16_t top = m.info().band_top;
        const std::vector<uint8_t> grey = rgb_row({{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}});
        m.image(8, top, {grey, grey});
        EXPECT_EQ(m.byte(K, 0, 1), c.row0);
        EXPECT_EQ(m.byte(K, 1, 1), c.row1);
    }
}

TEST(RasterImages, ColourSplitAndPlacement) {
    struct Case {
        const char* what;
        int16_t x;
        std::vector<Pixel> pixels;
        std::vector<std::array<int, 3>> expected;  // plane, byte column, value
    };
    const Case cases[] = {
        {"black prints black ink only", 0, {{0, 0, 0}}, {{K, 0, 0x80}, {C, 0, 0}, {M, 0, 0}, {Y, 0, 0}}},
        {"red prints magenta and yellow", 0, {{255, 0, 0}}, {{K, 0, 0}, {C, 0, 0}, {M, 0, 0x80}, {Y, 0, 0x80}}},
        {"white prints nothing", 0, {{255, 255, 255}, {255, 255, 255}}, {{K, 0, 0}, {C, 0, 0}, {M, 0, 0}, {Y, 0, 0}}},
        {"x 10, one pixel", 10, {{0, 0, 0}}, {{K, 1, 0x20}, {K, 0, 0}, {K, 2, 0}}},
        // From x -5 the first five pixels are cut off: the black sixth lands on x 0.
        {"x -5 skips five pixels", -5, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                        {255, 255, 255}, {255, 255, 255}}, {{K, 0, 0x80}}},
        {"wholly left of the page", -20, {{0, 0, 0}, {0, 0, 0}}, {{K, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m("escp9colour-wide");
        const int16_t top = m.info().band_top;
        m.image(c.x, top, {rgb_row(c.pixels)});
        for (const auto& [plane, column, value] : c.expected)
            EXPECT_EQ(m.byte(plane, 0, column), value) << "plane " << plane << " byte " << column;
    }
}

TEST(RasterImages, RowReplacesOnlyThePicturesDots) {
    RasterModule m("escp9-wide");
    const int16_t top = m.info().band_top;
    m.colour(0, 0, 0);
    m.s.draw_span(0, 23, top);
    m.image(3, top, {rgb_row({{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
                              {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}})});
    EXPECT_EQ(m.byte(K, 0, 0), 0xE0);
    EXPECT_EQ(m.byte(K, 0, 1), 0x07);
    EXPECT_EQ(m.byte(K, 0, 2), 0xFF);
}

// A drawing runs through a job the host's way; its page is put together from the
// module's bands.
std::vector<host::PageCanvas> render(const std::string& name, const host::PageFile& job) {
    emu::DriverSession s(driver_path(name));
    return drawn_pages(s, name, job);
}

host::Picture gradient(int width, int height) {
    host::Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            p.rgb.push_back(uint8_t(x * 255 / (width - 1)));
            p.rgb.push_back(uint8_t(y * 255 / (height - 1)));
            p.rgb.push_back(uint8_t((x + y) * 3));
        }
    return p;
}

host::PageFile drawing(int16_t top, int16_t rows, int copies) {
    using C = host::Command;
    host::PageFile job;
    job.pictures.push_back(gradient(90, rows));
    job.pictures.push_back(gradient(60, int16_t(rows - 3)));
    host::Page page;
    page.copies = copies;
    page.commands = {
        command(C::colour, {200, 40, 90}),
        command(C::rect, {100, int16_t(top - rows + 1), 170, top}),
        command(C::image, {5, top}, 0),
        command(C::grey, {90}),
        command(C::span, {20, 400, int16_t(top - rows / 2)}),
        command(C::clip, {150, int16_t(top - rows + 3), 300, int16_t(top - 2)}),
        command(C::rect, {0, 0, 479, 2000}),
        command(C::clip, {0, 0, 479, 2000}),
        command(C::image, {250, int16_t(top - 3)}, 1),
    };
    job.pages.push_back(page);
    return job;
}

// The strongest check of the band loop: the same drawing gives the same page
// whether band boundaries cut through it or one band covers it.
TEST(RasterBands, DrawingAcrossBandBoundariesMatchesOneBand) {
    struct Case {
        std::string cut, whole;  // same page and inks, other band heights
        int16_t top, rows;
    };
    const Case cases[] = {
        // 8-row bands cut rows 694..673 three times; a 24-row band (719 - 24k) covers them.
        {"escp9colour-narrow", "escp9colour-wide", 694, 22},
        // 120-row bands cut at 563/564; one 224-row band covers 683..460.
        {"escp9-wide", "escp9-narrow", 650, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        const host::PageFile job = drawing(c.top, c.rows, 1);
        const std::vector<host::PageCanvas> cut = render(c.cut, job), whole = render(c.whole, job);
        ASSERT_EQ(cut.size(), 1u);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_TRUE(cut[0] == whole[0]);
        int dots = 0;
        for (int y = c.top - c.rows + 1; y <= c.top; ++y)
            for (int x = 0; x < 480; ++x) dots += cut[0].ink(0, x, y);
        EXPECT_GT(dots, 1000) << "the drawing is there";
    }
}

// A picture ending on a band's bottom row leaves a continuation behind; every
// copy still comes out the same.
TEST(RasterBands, CopiesAreIdenticalRenderings) {
    const host::PageFile job = drawing(719 - 48, 48, 3);  // exactly bands 3 and 4 of 24 rows
    const std::vector<host::PageCanvas> pages = render("escp9colour-wide", job);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0] == pages[1]);
    EXPECT_TRUE(pages[0] == pages[2]);
}

TEST(RasterBands, PageImageFiles) {
    const std::vector<host::PageCanvas> colour = render("escp9colour-wide", drawing(700, 30, 1));
    const std::string ppm = colour[0].encode();
    EXPECT_EQ(ppm.substr(0, 15), "P6\n480 720\n255\n");
    EXPECT_EQ(ppm.size(), 15u + 480u * 720u * 3u);
    const std::vector<host::PageCanvas> mono = render("escp9-wide", drawing(650, 30, 1));
    const std::string pbm = mono[0].encode();
    EXPECT_EQ(pbm.substr(0, 11), "P4\n480 684\n");
    EXPECT_EQ(pbm.size(), 11u + 60u * 684u);
}

}  // namespace

// Spans at every start and end alignment over a row that already holds ink: a
// dot inside the span takes the pattern cell's bit (by row, and by the parity of
// its byte within the plane), every other dot keeps what it held.
TEST(RasterSpans, EveryAlignmentTakesThePatternAndKeepsTheRest) {
    struct Case {
        std::string name;
        uint8_t grey;
        int level_index;
    };
    const Case cases[] = {{"escp9colour-wide", 100, 6}, {"escp24-180", 130, 8}};  // row_bytes 396 and 297
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterModule m(c.name);
        const int16_t top = m.info().band_top;
        std::mt19937 random(11);
        for (int trial = 0; trial < 64; ++trial) {
            const int row = trial % 8;
            const int y = top - row;
            const int x0 = trial % 16 + int(random() % 40) * 8, x1 = x0 + int(random() % 90);  // inside the 480-dot page
            m.colour(0, 0, 0);
            m.s.draw_span(0, 1200, int16_t(y));
            std::vector<uint8_t> expected = m.band().bytes;
            const int row_bytes = m.band().row_bytes;
            for (int x = x0; x <= x1; ++x) {
                const int at = row * row_bytes + x / 8;
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                const uint8_t pattern = PATTERNS[c.level_index][y % 8][at & 1];
                expected[size_t(at)] = uint8_t((expected[size_t(at)] & ~bit) | (pattern & bit));
            }
            m.colour(c.grey, c.grey, c.grey);
            m.s.draw_span(int16_t(x0), int16_t(x1), int16_t(y));
            ASSERT_EQ(m.band().bytes, expected) << "span " << x0 << ".." << x1 << " on band row " << row;
        }
    }
}

// Random pictures at every alignment, clipped at either page edge or not, in one
// plane and in four, running from one band into the next, against the diffusion
// rule worked on the host: in every band the buffer must hold the same bytes, the
// dots beside the picture what they held before, and the error rows must carry
// the diffusion across each band boundary.
TEST(RasterImages, RandomPicturesFollowTheRuleInEveryPlaneAcrossBands) {
    struct Case {
        std::string name;
        uint16_t mode;
        int planes;
        int dot_weight;  // of that mode
    };
    const Case cases[] = {{"escp9-wide", 0, 1, 256}, {"escp9-wide", 2, 1, 512},
                          {"escp9colour-wide", 0, 4, 256}, {"escp9colour-wide", 2, 4, 1024}};
    // Rows beside the picture hold ink in every plane: black, cyan, magenta, yellow.
    const Pixel INKS[4] = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
        std::mt19937 random(5 + c.mode);
        for (int trial = 0; trial < 8; ++trial) {
            RasterModule m(c.name, {{2, c.mode}});
            const int x_max = m.info().x_max, band_rows = m.band().rows;
            const int x = trial < 2 ? -int(random() % 12) : trial + int(random() % 16) * 8 - 8;
            const int width = trial == 2 ? x_max + 1 - x + int(random() % 9) : 1 + int(random() % 200);
            const int first = x < 0 ? -x : 0, last = std::min(x + width - 1, x_max);  // picture pixels drawn
            int y = m.info().band_top - (band_rows - 1 - int(random() % std::min(band_rows, 12)));
            int rows_left = 1 + int(random() % 40);
            std::vector<std::vector<int>> error(size_t(c.planes), std::vector<int>(size_t(x_max + 1), 0));
            for (int band = 0; rows_left > 0; ++band) {
                SCOPED_TRACE("band " + std::to_string(band));
                m.s.begin_band();
                const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
                const int rows = std::min(rows_left, y - bottom + 1);
                for (int r = 0; r < rows; ++r) {
                    const Pixel& ink = INKS[(y - r) % 4];
                    m.colour(ink[0], ink[1], ink[2]);
                    m.s.draw_span(0, int16_t(x_max), int16_t(y - r));
                }
                std::vector<uint8_t> expected = m.band().bytes;
                const int row_bytes = m.band().row_bytes;
                std::vector<std::vector<uint8_t>> picture(static_cast<size_t>(rows));
                for (int r = 0; r < rows; ++r) {
                    std::vector<int> carry(size_t(c.planes), 0);
                    for (int i = 0; i < width; ++i) {
                        const int red = int(random() % 256), green = int(random() % 256), blue = int(random() % 256);
                        picture[size_t(r)].insert(picture[size_t(r)].end(), {uint8_t(red), uint8_t(green), uint8_t(blue)});
                        if (i < first || x + i > last) continue;
                        std::vector<int> v;
                        if (c.planes == 1) {
                            v = {(30 * red + 59 * green + 11 * blue) / 100};
                        } else {
                            const int l = std::max({red, green, blue});
                            v = {l, red + 255 - l, green + 255 - l, blue + 255 - l};
                        }
                        const size_t dot_x = size_t(x + i);
                        for (int k = 0; k < c.planes; ++k) {
                            const int value = v[size_t(k)] + error[size_t(k)][dot_x] + carry[size_t(k)];
                            const bool dot = value <= 128;
                            carry[size_t(k)] = dot ? (value + c.dot_weight - 256) / 2 : (value - 255) / 2;
                            error[size_t(k)][dot_x] = carry[size_t(k)];
                            const int band_row = top - (y - r);
                            const size_t at = size_t(k) * band_rows * row_bytes + size_t(band_row) * row_bytes + dot_x / 8;
                            const uint8_t bit = uint8_t(0x80 >> (dot_x % 8));
                            expected[at] = uint8_t(dot ? expected[at] | bit : expected[at] & ~bit);
                        }
                    }
                }
                m.image(int16_t(x), int16_t(y), picture, int16_t(width));
                ASSERT_EQ(m.band().bytes, expected) << "x " << x << " width " << width << " from row " << y;
                m.s.end_band();
                y -= rows;
                rows_left -= rows;
            }
        }
    }
}
