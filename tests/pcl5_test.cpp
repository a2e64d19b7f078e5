// The PCL5 printer: options and handler sets, DriverInfo by paper and
// personality, the HP-GL/2 texts of the vector personality, and the raster
// personality's bands, halftones, lines and image rows.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "module_map.h"
#include "stream_text.h"

namespace {
using Bytes = std::vector<uint8_t>;
using Options = std::vector<std::pair<uint16_t, uint16_t>>;
using emu::Point;

struct Pcl5 {
    // Options are set before the open. With open false the constructor returns before it writes
    // any DriverInfo field, so the test gets a loaded but closed module and has to open it itself.
    explicit Pcl5(const Options& options = {}, bool open = true) {
        for (const auto& [n, v] : options) s.set_option(n, v);
        if (!open) return;
        EXPECT_EQ(s.open(), 0);
        // One copy, black and a one-dot solid line are the starting point of the expected outputs.
        // A test that needs other values sets them after construction.
        copies(1);
        grey(0);
        line(1, 0);
    }
    emu::DriverSession s{driver_path("pcl5")};
    ModuleMap map = ModuleMap::load("pcl5");

    DriverInfo info() const { return s.info(); }
    // info() hands back a copy, so a change has to go through write_info_field at the field's
    // offset. The grey level is carried in colour_red.
    void grey(uint8_t level) { s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), level); }
    void line(int16_t width, uint8_t style) {
        s.write_info_field<int16_t>(offsetof(DriverInfo, line_width), width);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, line_style), style);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    // Removes the bytes from the stream as well, which is why tests also call it just to drop what
    // came before.
    std::string take() { return text(s.channel().take_stream()); }
    // Keeps the boundaries between write calls, which take() loses, and removes nothing: a test
    // clears the channel when it wants to start afresh.
    std::vector<std::string> writes() {
        std::vector<std::string> w;
        for (const auto& c : s.channel().calls())
            if (c.kind == emu::ChannelCall::write) w.push_back(text(c.bytes));
        return w;
    }
    // Raster band byte: device row y of the current band, byte column c (1 = ink).
    uint8_t byte(int16_t y, int c) {
        // Row 0 of the buffer is band_bottom, so y runs upward in memory: y 2923 in the band
        // 2921..3000 starts at byte 600. The 300 bytes a row are 2400 dots, which suits
        // personality 1. y must lie in the current band.
        const uint32_t buffer = emu::linear(s.host().data_segment(), map.at("pcl5_band_buffer").segment_offset);
        return s.machine().read8(buffer + uint32_t((y - info().band_bottom) * 300 + c));
    }
    uint32_t slot_entry(int slot) {
        const uint32_t table = emu::linear(s.host().data_segment(), map.at("slot_table").segment_offset);
        // An entry takes four bytes and starts with the offset. The segment word is not read, so
        // callers compare offsets alone.
        return s.machine().read16(table + uint32_t(4 * slot));
    }
};

// ---- Options, opens and handler sets ----

struct InfoCase {
    uint16_t paper, personality;
    int16_t x_max, y_max;
    uint8_t resolution_scale;
};
// Personality 2 halves the figures of the other two, rounding down: 2338 by 3207 becomes 1169 by
// 1603, and the scale 15 becomes 7.
const InfoCase INFO_CASES[] = {
    {0, 0, 2400, 3000, 15}, {1, 0, 2400, 3900, 15}, {2, 0, 2338, 3207, 15},
    {0, 1, 2400, 3000, 15}, {1, 1, 2400, 3900, 15}, {2, 1, 2338, 3207, 15},
    {0, 2, 1200, 1500, 7},  {1, 2, 1200, 1950, 7},  {2, 2, 1169, 1603, 7},
};

TEST(Pcl5, DriverInfoByPaperAndPersonality) {
    for (const InfoCase& c : INFO_CASES) {
        SCOPED_TRACE("paper " + std::to_string(c.paper) + " personality " + std::to_string(c.personality));
        Pcl5 m({{2, c.paper}, {3, c.personality}});
        const DriverInfo d = m.info();
        const bool vector = c.personality == 0;
        EXPECT_EQ(d.x_max, c.x_max);
        EXPECT_EQ(d.y_max, c.y_max);
        EXPECT_EQ(d.resolution_scale, c.resolution_scale);
        EXPECT_EQ(d.band_top, c.y_max);
        // The vector page is one band down to y 0. A raster band is 80 rows with both ends
        // counted, hence the 79: 3000 down to 2921.
        EXPECT_EQ(d.band_bottom, vector ? 0 : c.y_max - 79);
        EXPECT_EQ(d.work_area_size, c.x_max);
        EXPECT_EQ(d.work_area.segment, m.s.host().data_segment());
        EXPECT_EQ(d.colour_model, 2);
        EXPECT_EQ(d.capabilities[0], 1);
        EXPECT_EQ(d.capabilities[1], vector ? 3 : 0);
        EXPECT_EQ(d.min_line_width, 1);
        const uint8_t caps5[6] = {0, uint8_t(vector ? 1 : 0), 0, 0, 0, 1};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(d.capabilities_5[i], caps5[i]) << "+0x0" << 5 + i;
        EXPECT_EQ(d.row_format, 1);
        EXPECT_EQ(d.aux_x, 30);
        EXPECT_EQ(d.aux_y, 30);
        EXPECT_EQ(d.aspect_x, 1);
        EXPECT_EQ(d.aspect_y, 1);
        EXPECT_EQ(d.device_class, 2);
        EXPECT_EQ(d.capabilities_b[0], vector ? 8 : 0);
        EXPECT_EQ(d.capabilities_b[1], vector ? 0xFF : 2);
        EXPECT_EQ(d.tone_steps, 16);
        EXPECT_EQ(d.colour_count, 255);
        // The two words or-ed together are 0 only if both are, so this is a null far pointer.
        EXPECT_EQ(d.palette.offset | d.palette.segment, 0);
        const auto& open = m.s.channel().calls().at(0);
        EXPECT_EQ(open.params[0], 1);
        EXPECT_EQ(open.params[1], 0x0600);
        EXPECT_EQ(open.params[2], 36);
    }
}

TEST(Pcl5, OpenStreams) {
    struct Case {
        Options options;
        std::vector<std::string> writes;
    } cases[] = {
        {{}, {}},  // the vector personality sends its set-up with every page
        {{{3, 1}}, {"\x1b&l2A", "\x1b*v1N", "\x1b*v1O", "\x1b&l0O", "\x1b*t300R", "\x1b*r0A"}},
        {{{2, 2}, {3, 2}}, {"\x1b&l26A", "\x1b*v1N", "\x1b*v1O", "\x1b&l0O", "\x1b*t150R", "\x1b*r0A"}},
    };
    for (const Case& c : cases) {
        Pcl5 m(c.options);
        // Comparing the list of writes and not the joined text also checks that each command goes
        // out in a write of its own. 2A and 26A follow the paper, 300R and 150R the personality.
        EXPECT_EQ(m.writes(), c.writes);
    }
}

// Values outside what the options name change nothing.
TEST(Pcl5, OptionsOutsideTheirRange) {
    // Where two values are given, the second is refused and the first is not the default, so
    // falling back to the default would be noticed: 2 then 6 for option 1 must keep 0x0630 and not
    // return to 0x0600.
    struct Case {
        Options options;
        uint16_t line_word;
        int16_t x_max, band_bottom;
    } cases[] = {
        {{{1, 5}}, 0x0780, 2400, 0},
        {{{1, 2}, {1, 6}}, 0x0630, 2400, 0},
        {{{2, 2}, {2, 3}}, 0x0600, 2338, 0},
        {{{3, 2}, {3, 5}}, 0x0600, 1200, 1421},
        {{{3, 1}, {3, 3}}, 0x0600, 2400, 2921},
    };
    for (const Case& c : cases) {
        Pcl5 m(c.options);
        EXPECT_EQ(m.s.channel().calls().at(0).params[1], c.line_word);
        EXPECT_EQ(m.info().x_max, c.x_max);
        EXPECT_EQ(m.info().band_bottom, c.band_bottom);
    }
}

// Option 3 points the eleven personality slots at the chosen set at once;
// toggle_path and fill_polygon are the default routine in the raster set.
TEST(Pcl5, HandlerSetsFollowOption3) {
    Pcl5 m({}, false);
    const uint32_t entry = m.map.at("slot_entry").segment_offset;
    const uint32_t bare = m.map.at("bare_return").segment_offset;
    const uint32_t span_test = m.map.at("band_span_entry").segment_offset;
    const uint32_t rect_test = m.map.at("band_rect_entry").segment_offset;
    const uint32_t polyline_test = m.map.at("band_polyline_entry").segment_offset;
    auto expect_set = [&](bool raster) {
        for (int slot : {0, 1, 2, 3, 17, 18, 6, 7, 9}) EXPECT_EQ(m.slot_entry(slot), entry) << slot;
        // Raster spans, lines and rectangles outside the band are answered by the band test.
        EXPECT_EQ(m.slot_entry(10), raster ? span_test : entry);
        EXPECT_EQ(m.slot_entry(11), raster ? polyline_test : entry);
        EXPECT_EQ(m.slot_entry(14), raster ? rect_test : entry);
        for (int slot : {8, 13}) EXPECT_EQ(m.slot_entry(slot), raster ? bare : entry) << slot;
        for (int slot : {4, 5, 12, 15, 16, 19, 28}) EXPECT_EQ(m.slot_entry(slot), bare) << slot;
    };
    expect_set(false);
    m.s.set_option(3, 1);
    expect_set(true);
    m.s.set_option(3, 0);
    expect_set(false);
    m.s.set_option(3, 2);
    m.s.set_option(3, 7);
    expect_set(true);
    EXPECT_EQ(m.s.open(), 0);  // the raster open: its preamble
    EXPECT_EQ(m.writes().size(), 6u);
}

// ---- Vector personality ----

struct TextCase {
    const char* name;
    // Runs on a fresh module inside its first band; expected is what these calls alone add to the
    // stream.
    std::function<void(Pcl5&)> calls;
    std::string expected;
};

std::vector<Point> pts(std::initializer_list<Point> p) { return p; }

// The line type text for a solid line. It goes out with the first line of a page, ahead of the
// width (PW) and the shade (SV).
const std::string SOLID = "LT;LA1,1,2,4;";

// The PW values fit width / 15, cut to two decimals, with 0.15 as the least: width 3 gives 0.20,
// 16 gives 1.06, and 0 and 2 both give 0.15. SV and FT carry the share of ink, 100 for grey 0. A
// closed outline repeats its first point at the end of the PD list.
const TextCase VECTOR_TEXTS[] = {
    {"span_width_0", [](Pcl5& m) { m.line(0, 0); m.s.draw_span(10, 20, 5); },
     SOLID + "WU;PW0.15;SV1,100;PU10,5;PD20,5,;PU;"},
    {"width_2", [](Pcl5& m) { m.line(2, 0); m.s.draw_span(10, 20, 5); }, SOLID + "WU;PW0.15;SV1,100;PU10,5;PD20,5,;PU;"},
    {"width_3", [](Pcl5& m) { m.line(3, 0); m.s.draw_span(10, 20, 5); }, SOLID + "WU;PW0.20;SV1,100;PU10,5;PD20,5,;PU;"},
    {"width_15", [](Pcl5& m) { m.line(15, 0); m.s.draw_span(1, 2, 3); }, SOLID + "WU;PW1.00;SV1,100;PU1,3;PD2,3,;PU;"},
    {"width_16", [](Pcl5& m) { m.line(16, 0); m.s.draw_span(1, 2, 3); }, SOLID + "WU;PW1.06;SV1,100;PU1,3;PD2,3,;PU;"},
    {"grey_200", [](Pcl5& m) { m.grey(200); m.s.draw_span(1, 2, 3); }, SOLID + "WU;PW0.15;SV1,5;PU1,3;PD2,3,;PU;"},
    {"setters_cached",
     [](Pcl5& m) {
         // The first span sends line type, width and shade. The second, with nothing changed,
         // sends coordinates alone. After grey 17 just the shade goes out again, as SV1,90.
         m.s.draw_span(1, 2, 3);
         m.s.draw_span(4, 5, 6);
         m.grey(17);
         m.s.draw_span(7, 8, 9);
     },
     SOLID + "WU;PW0.15;SV1,100;PU1,3;PD2,3,;PU;PU4,6;PD5,6,;PU;SV1,90;PU7,9;PD8,9,;PU;"},
    {"styles_12_3_9_9",
     [](Pcl5& m) {
         // Style 3 after 12 sends no new line type. Style 9 sends the solid text both times, so
         // repeating it is not cached.
         for (uint8_t style : {12, 3, 9, 9}) {
             m.line(1, style);
             m.s.draw_span(1, 2, 3);
         }
     },
     SOLID + "WU;PW0.15;SV1,100;PU1,3;PD2,3,;PU;PU1,3;PD2,3,;PU;" + SOLID + "PU1,3;PD2,3,;PU;" + SOLID +
         "PU1,3;PD2,3,;PU;"},
    {"closed_polyline", [](Pcl5& m) { m.s.draw_polyline(pts({{0, 0}, {10, 0}, {10, 10}}), true); },
     SOLID + "WU;PW0.15;SV1,100;PU0,0;PD10,0,10,10,0,0,;PU;"},
    {"open_polyline", [](Pcl5& m) { m.s.draw_polyline(pts({{0, 0}, {10, 0}, {10, 10}}), false); },
     SOLID + "WU;PW0.15;SV1,100;PU0,0;PD10,0,10,10,;PU;"},
    {"empty_polyline_and_polygon", [](Pcl5& m) { m.s.draw_polyline({}, true); m.s.fill_polygon({}); }, ""},
    // Counts whose points could not lie in the list's segment read nothing.
    {"counts_past_the_segment",
     [](Pcl5& m) {
         m.s.host().reset_buffers();
         // Room for two points of four bytes. 16384 points would take 65536 bytes, which is 0 in
         // 16 bits, so the size has to be judged from the count and not from a 16-bit product. The
         // slots are called directly because the count must disagree with the list.
         const emu::HostBuffer b = m.s.host().put(Bytes(8, 0));
         for (uint16_t n : {16384, 65535, 40000}) {
             m.s.call(slot::draw_polyline, {n, b.offset, b.segment, 1});
             m.s.call(slot::fill_polygon, {n, b.offset, b.segment});
         }
     },
     ""},
    {"polygon", [](Pcl5& m) { m.grey(100); m.s.fill_polygon(pts({{0, 0}, {10, 0}, {5, 5}})); },
     "SP1PU0,0;PM0;PD10,0,5,5,0,0,;PM2;FT10,45;FP;"},
    {"rect", [](Pcl5& m) { m.s.fill_rect(1, 2, 3, 4); }, "SP1PU1,2;PM0;PD3,2,3,4,1,4,1,2,;PM2;FT10,100;FP;"},
    {"two_triangle_path",
     [](Pcl5& m) {
         // The first toggle opens the path and the second fills it. In between, polygons are
         // joined with PM1 and not led back to their first point. The fill takes the grey in force
         // at the second toggle, 255, hence FT10,0.
         m.s.toggle_path();
         m.s.fill_polygon(pts({{0, 0}, {10, 0}, {5, 5}}));
         m.s.fill_polygon(pts({{20, 0}, {30, 0}, {25, 5}}));
         m.grey(255);
         m.s.toggle_path();
     },
     "PU0,0;PM0;PD10,0,5,5,PM1;PU20,0;PD30,0,25,5,PM2;FT10,0;FP;"},
    {"empty_path", [](Pcl5& m) { m.s.toggle_path(); m.s.toggle_path(); }, ""},
    {"rect_inside_a_path_is_filled_alone",
     [](Pcl5& m) {
         // The open path does not take in the rectangle: its text is the same as outside a path,
         // and the second toggle adds nothing for the path left empty.
         m.s.toggle_path();
         m.s.fill_rect(1, 2, 3, 4);
         m.s.toggle_path();
     },
     "SP1PU1,2;PM0;PD3,2,3,4,1,4,1,2,;PM2;FT10,100;FP;"},
    // Images: the host's row starts at bit x & 7; rows are inverted (1 = ink).
    {"image_at_13_shifted",
     [](Pcl5& m) {
         // 13 & 7 is 5, so the eight pixels are bits 5..12 of FA 7F, which is 0x4F, or 0xB0
         // inverted. y 2990 is 10 rows below the page's top of 3000, hence 13x10Y.
         m.s.begin_image({13, 2990, 8, 1, 8, 1});
         m.s.image_row({0xFA, 0x7F});
     },
     "\x1b%1A\x1b*p13x10Y\x1b*r0F\x1b*r8S\x1b*r1T\x1b*r1A\x1b*b1W\xb0\x1b*rB\x1b%0B"},
    {"image_at_16_unshifted",
     [](Pcl5& m) {
         // Twelve pixels leave four spare bits in the second byte, and these must stay clear after
         // the inversion: FF 00 becomes 00 FF and goes out as 00 F0. The image ends with its
         // second row, so the third adds nothing.
         m.s.begin_image({16, 3000, 12, 2, 12, 2});
         m.s.image_row({0x0F, 0x5F});
         m.s.image_row({0xFF, 0x00});
         m.s.image_row({0x00, 0x00});  // beyond the announced rows
     },
     "\x1b%1A\x1b*p16x0Y\x1b*r0F\x1b*r12S\x1b*r2T\x1b*r1A\x1b*b2W\xf0\xa0\x1b*b2W" + std::string(1, '\0') +
         "\xf0\x1b*rB\x1b%0B"},
    {"image_without_rows", [](Pcl5& m) { m.s.begin_image({16, 3000, 12, 0, 12, 0}); m.s.image_row({0}); }, ""},
    {"image_short_of_rows_ended_by_the_next",
     [](Pcl5& m) {
         // One of the two announced rows arrives, so the second begin_image has to end the first
         // image before its own set-up. It gets no row itself, and the expected text stops with it
         // still open.
         m.s.begin_image({0, 3000, 8, 2, 8, 2});
         m.s.image_row({0x00});
         m.s.begin_image({0, 3000, 8, 1, 8, 1});
     },
     std::string("\x1b%1A\x1b*p0x0Y\x1b*r0F\x1b*r8S\x1b*r2T\x1b*r1A\x1b*b1W\xff\x1b*rB\x1b%0B") +
         "\x1b%1A\x1b*p0x0Y\x1b*r0F\x1b*r8S\x1b*r1T\x1b*r1A"},
};

TEST(Pcl5Vector, HpglTexts) {
    for (const TextCase& c : VECTOR_TEXTS) {
        SCOPED_TRACE(c.name);
        // Each case needs a new module, since the line type, width and shade are remembered and
        // would be missing from the next case's text. The first take() drops the page's set-up.
        Pcl5 m;
        m.s.begin_band();
        m.take();
        c.calls(m);
        EXPECT_EQ(m.take(), c.expected);
    }
}

TEST(Pcl5Vector, PageFrameOneWritePerText) {
    Pcl5 m({{2, 2}});
    // Set before the page begins, because the window goes out in begin_band's IW text, with the -5
    // unchanged.
    m.s.set_clip(-5, 0, 2338, 3207);
    m.copies(3);
    m.s.channel().clear();
    EXPECT_EQ(m.s.begin_band(), 0);
    m.s.draw_span(10, 20, 5);
    // The vector page is a single band, so the first end_band already returns 0.
    EXPECT_EQ(m.s.end_band(), 0);
    // The list also fixes the order: the copies and the form feed come after ESC % A, which leaves
    // HP-GL/2, because they belong to PCL.
    EXPECT_EQ(m.writes(), (std::vector<std::string>{
                              "\x1b&l26A", "\x1b*t300R", "\x1b*v1N", "\x1b*v1O", "\x1b&l0O\x1b%0B", "IN;SP1;PU;", "TR0;",
                              "SC0,2338,0,3207;", "IW-5,0,2338,3207;", "LT;", "LA1,1,2,4;", "WU;PW0.15;", "SV1,100;",
                              "PU10,5;PD", "20,5,", ";PU;", "PU;SP;IN;", "\x1b%A", "\x1b&l3X", "\x0c"}));
    // The next page forgets the attributes; the clip window went out as it stood.
    m.s.begin_band();
    m.take();
    m.s.draw_span(10, 20, 5);
    EXPECT_EQ(m.take(), SOLID + "WU;PW0.15;SV1,100;PU10,5;PD20,5,;PU;");
}

// What the page end and close owe: an image's end, a path's fill.
TEST(Pcl5Vector, PageEndAndCloseFinishWhatIsOpen) {
    const std::string PAGE_END = "PU;SP;IN;\x1b%A\x1b&l1X\x0c";
    {
        Pcl5 m;
        m.s.begin_band();
        m.s.toggle_path();
        m.s.fill_polygon(pts({{0, 0}, {10, 0}, {5, 5}}));
        m.take();
        // No second toggle closed the path, so end_band fills it before the page's end. It must
        // also forget the path, or the next page's polygon would be gathered instead of filled.
        m.s.end_band();
        EXPECT_EQ(m.take(), "PM2;FT10,100;FP;" + PAGE_END);
        m.s.begin_band();
        m.take();
        m.s.fill_polygon(pts({{0, 0}, {10, 0}, {5, 5}}));  // a plain polygon again
        EXPECT_EQ(m.take(), "SP1PU0,0;PM0;PD10,0,5,5,0,0,;PM2;FT10,100;FP;");
    }
    {
        Pcl5 m;
        m.s.begin_band();
        m.s.begin_image({0, 3000, 8, 2, 8, 2});
        m.take();
        m.s.end_band();
        EXPECT_EQ(m.take(), "\x1b*rB\x1b%0B" + PAGE_END);
        m.s.begin_band();
        m.s.begin_image({0, 3000, 8, 2, 8, 2});
        m.take();
        // Closing with 1 aborts the job: the open image is ended and a reset follows, without the
        // page end's copies and form feed.
        m.s.close(1);
        // The literal is split before E because E is a hexadecimal digit and would be read as part
        // of the escape.
        EXPECT_EQ(m.take(), "\x1b*rB\x1b%0B\x1b" "E");
    }
    {
        Pcl5 m;
        // No page has begun, so a normal close owes the printer nothing and just closes the
        // channel.
        m.s.close(0);
        EXPECT_EQ(m.take(), "");
        EXPECT_EQ(m.s.channel().calls().back().kind, emu::ChannelCall::close);
    }
}

// ---- Raster personality ----

TEST(Pcl5Raster, BandsOfALetterPage) {
    Pcl5 m({{3, 1}});
    m.copies(3);
    m.s.channel().clear();
    std::vector<std::pair<int16_t, int16_t>> bands;
    for (;;) {
        m.s.begin_band();
        // Noted before end_band, which moves the band: after the page's last one it is back at the
        // top.
        bands.push_back({m.info().band_top, m.info().band_bottom});
        const uint16_t more = m.s.end_band();
        const auto w = m.writes();
        m.s.channel().clear();
        const size_t rows = size_t(bands.back().first - bands.back().second + 1);
        // A row is two writes, its command and its bytes. The last band adds the raster end, the
        // copies and the form feed.
        ASSERT_EQ(w.size(), 2 * rows + (more ? 0 : 3));
        for (size_t i = 0; i < 2 * rows; i += 2) {  // a band with no ink: one zero byte a row
            EXPECT_EQ(w[i], "\x1b*b1W");
            EXPECT_EQ(w[i + 1], std::string(1, '\0'));
        }
        if (!more) {
            EXPECT_EQ(w[2 * rows], "\x1b*rB");
            EXPECT_EQ(w[2 * rows + 1], "\x1b&l3X");
            EXPECT_EQ(w[2 * rows + 2], "\x0c");
            break;
        }
        ASSERT_LT(bands.size(), 100u);
    }
    // y 0 counts, so the page has 3001 rows: 37 bands of 80 take 2960, and the last band has 41,
    // from 40 down to 0.
    ASSERT_EQ(bands.size(), 38u);
    EXPECT_EQ(bands[0], std::make_pair(int16_t(3000), int16_t(2921)));
    EXPECT_EQ(bands[1], std::make_pair(int16_t(2920), int16_t(2841)));
    EXPECT_EQ(bands[36], std::make_pair(int16_t(120), int16_t(41)));
    EXPECT_EQ(bands[37], std::make_pair(int16_t(40), int16_t(0)));
    EXPECT_EQ(m.info().band_top, 3000);
    EXPECT_EQ(m.info().band_bottom, 2921);
}

// Rows go out top first, each cut after its last inked byte.
TEST(Pcl5Raster, RowsCutAfterTheirLastInk) {
    Pcl5 m({{3, 2}});  // 150 dpi: 150-byte rows
    m.s.set_clip(0, 0, 1200, 1500);
    m.s.begin_band();
    m.s.draw_span(0, 0, 1500);
    // x 1200 equals x_max but lies past the row's 1200 dots, 0..1199. One dot is left, the last
    // bit of byte 149.
    m.s.draw_span(1199, 1200, 1499);
    // The band's lowest row, so it comes out as the eightieth pair of writes, 158 and 159.
    m.s.draw_span(20, 30, 1421);
    m.s.channel().clear();
    m.s.end_band();
    const auto w = m.writes();
    ASSERT_EQ(w.size(), 160u);
    EXPECT_EQ(w[0], "\x1b*b1W");
    EXPECT_EQ(w[1], "\x80");
    EXPECT_EQ(w[2], "\x1b*b150W");
    EXPECT_EQ(w[3], std::string(149, '\0') + "\x01");
    EXPECT_EQ(w[158], "\x1b*b4W");
    // Dots 20..30 are 0F in byte 2 and FE in byte 3, and the row is cut there. The explicit length
    // keeps the leading zero bytes, which would otherwise end the literal.
    EXPECT_EQ(w[159], std::string("\0\0\x0f\xfe", 4));
}

// Indexed by level, then y & 3, then x & 3, with '1' for ink. Level 0 is solid and level 15 is
// empty. From level 1 on, 15 - level cells have ink, so level 1 already drops two.
const char* const CLUSTERED[16][4] = {
    {"1111", "1111", "1111", "1111"}, {"1111", "1011", "1011", "1111"}, {"1111", "1011", "1001", "1111"},
    {"1111", "1011", "1001", "1011"}, {"1111", "1011", "0001", "1011"}, {"1011", "1011", "0001", "1011"},
    {"1011", "1001", "0001", "1011"}, {"1011", "1001", "0000", "1011"}, {"1011", "1001", "0000", "1001"},
    {"1011", "1001", "0000", "0001"}, {"1011", "0001", "0000", "0001"}, {"1001", "0001", "0000", "0001"},
    {"1001", "0000", "0000", "0001"}, {"1001", "0000", "0000", "0000"}, {"0001", "0000", "0000", "0000"},
    {"0000", "0000", "0000", "0000"},
};
// Inks as many cells as CLUSTERED at each level but scatters them; level 7 is a checkerboard.
const char* const DISPERSED[16][4] = {
    {"1111", "1111", "1111", "1111"}, {"1111", "1101", "1111", "0111"}, {"1111", "1101", "1111", "0101"},
    {"1111", "0101", "1111", "0101"}, {"1111", "0101", "1011", "0101"}, {"1110", "0101", "1011", "0101"},
    {"1110", "0101", "1010", "0101"}, {"1010", "0101", "1010", "0101"}, {"1010", "0101", "1010", "0001"},
    {"1010", "0100", "1010", "0001"}, {"1010", "0100", "1010", "0000"}, {"1010", "0000", "1010", "0000"},
    {"1010", "0000", "0010", "0000"}, {"1000", "0000", "0010", "0000"}, {"1000", "0000", "0000", "0000"},
    {"0000", "0000", "0000", "0000"},
};

// Every level of both patterns: a span of 8 dots on rows with y & 3 = 0..3; the
// four cells repeat along the row.
TEST(Pcl5Raster, PatternsAtEveryLevel) {
    for (uint16_t method : {0, 1}) {
        Pcl5 m({{3, 1}, {4, method}});
        m.s.set_clip(0, 0, 2400, 3000);
        m.s.begin_band();
        const int16_t bottom = m.info().band_bottom;  // 2921
        for (int level = 0; level < 16; ++level) {
            // This is level * 17, from 0 to 255. The low four bits vary as well and must not
            // matter, since the level is grey / 16.
            m.grey(uint8_t(level * 16 + level % 16));
            for (int k = 0; k < 4; ++k) {
                // Gives each level four rows of its own with y & 3 equal to k. 2921 & 3 is 1, so k
                // = 0 adds 3 and gives 2924. The highest row used is 2984, still inside the band.
                const int16_t y = int16_t(bottom + 4 * level + ((k - bottom) & 3));
                m.s.draw_span(0, 7, y);
                const std::string cells = (method == 0 ? CLUSTERED : DISPERSED)[level][k];
                uint8_t expected = 0;
                for (int x = 0; x < 8; ++x)
                    if (cells[size_t(x & 3)] == '1') expected |= uint8_t(0x80 >> x);
                EXPECT_EQ(m.byte(y, 0), expected) << "method " << method << " level " << level << " row " << k;
            }
        }
    }
}

TEST(Pcl5Raster, SpansReplaceAndSwapTheirEnds) {
    Pcl5 m({{3, 1}});
    m.s.set_clip(0, 0, 2400, 3000);
    m.s.begin_band();
    m.grey(0);
    m.s.draw_span(0, 15, 3000);
    m.grey(255);
    // White is stored and not skipped: FF without dots 2..5 is C3.
    m.s.draw_span(5, 2, 3000);  // dots 2..5, cleared
    EXPECT_EQ(m.byte(3000, 0), 0xC3);
    EXPECT_EQ(m.byte(3000, 1), 0xFF);
    // Grey 128 (level 8): cells 0, 2, 3 on rows y & 3 = 0; 0 and 3 on rows 1 and 3.
    m.grey(128);
    m.s.draw_span(0, 7, 2999);  // y & 3 = 3
    m.s.draw_span(0, 7, 2996);  // y & 3 = 0
    m.s.draw_span(0, 7, 2998);  // y & 3 = 2
    // Each byte is a row of CLUSTERED at level 8 written twice: 1001 is 0x99, 1011 is 0xBB, and
    // row 2 has no ink. No option 4 was given, so the clustered pattern is the default.
    EXPECT_EQ(m.byte(2999, 0), 0x99);
    EXPECT_EQ(m.byte(2996, 0), 0xBB);
    EXPECT_EQ(m.byte(2998, 0), 0x00);
}

TEST(Pcl5Raster, RandomThresholds) {
    Pcl5 m({{3, 1}, {4, 7}});  // any value above 1 is the random method
    m.s.set_clip(0, 0, 2400, 3000);
    m.s.begin_band();
    m.grey(0);
    m.s.draw_span(0, 15, 2990);
    m.grey(255);
    m.s.draw_span(8, 15, 2990);  // neither grey takes a random number
    EXPECT_EQ(m.byte(2990, 0), 0xFF);
    EXPECT_EQ(m.byte(2990, 1), 0x00);
    m.grey(128);
    m.s.draw_span(0, 7, 3000);
    // The byte depends on the first numbers of the generator, so a number taken earlier by the
    // black or the white span would shift it.
    EXPECT_EQ(m.byte(3000, 0), 0x14);
}

TEST(Pcl5Raster, LinesOneDotWide) {
    // The first two cases are one line with its ends swapped and must give the same dots. A closed
    // list adds the edge back to its first point: the triangle gains (1, 1) and a single point
    // becomes one dot. Left open, a single point has no edge and draws nothing.
    struct Case {
        std::vector<Point> points;
        bool closed;
        std::vector<Point> dots;
    } cases[] = {
        {{{0, 0}, {4, 2}}, false, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{{4, 2}, {0, 0}}, false, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{{0, 0}, {3, 3}}, false, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{{1, 0}, {0, 4}}, false, {{1, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
        {{{0, 0}, {2, 0}, {2, 2}}, true, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1}}},
        {{{5, 1}}, true, {{5, 1}}},
        {{{5, 1}}, false, {}},
    };
    for (const Case& c : cases) {
        Pcl5 m({{3, 1}});
        m.s.set_clip(0, 0, 2400, 3000);
        m.s.begin_band();
        // Lifts the small coordinates into the first band, 2921..3000.
        const int16_t base = 2950;
        std::vector<Point> shifted;
        for (Point p : c.points) shifted.push_back({p.x, int16_t(p.y + base)});
        m.line(9, 3);  // lines are one dot wide and solid whatever the width and style
        m.s.draw_polyline(shifted, c.closed);
        // The cases reach y 4 at most, so the sixth row shows a line that runs one dot too far up.
        for (int y = 0; y < 6; ++y) {
            uint8_t expected = 0;
            for (Point d : c.dots)
                if (d.y == y) expected |= uint8_t(0x80 >> d.x);
            EXPECT_EQ(m.byte(int16_t(base + y), 0), expected) << "row " << y;
        }
    }
}

// Image rows replace the band's bits inside the image's columns; the host's row
// starts at bit x & 7.
TEST(Pcl5Raster, ImageMasks) {
    struct Case {
        int16_t x, width;
        Bytes row;
        uint8_t byte0, byte1;
    } cases[] = {
        {3, 4, {0x00}, 0xFE, 0x0F},          // ink in bits 0x1E over an all-ink left half
        {3, 4, {0xFF}, 0xE0, 0x0F},          // light: the four bits cleared
        {0, 8, {0x0F}, 0xF0, 0x0F},          // byte 0 whole
        {4, 12, {0x00, 0xFF}, 0xFF, 0x00},   // the low nibble of byte 0 and all of byte 1
    };
    for (const Case& c : cases) {
        Pcl5 m({{3, 1}});
        m.s.set_clip(0, 0, 2400, 3000);
        m.s.begin_band();
        // Byte 0 starts as F0 and byte 1 as 0F, so a wrong mask shows as lost ink or as added ink.
        // In the first case bits 3..6, 0x1E, are set, which makes FE; in the second they are
        // cleared, which makes E0.
        m.s.draw_span(0, 3, 2990);
        m.s.draw_span(12, 15, 2990);
        m.s.begin_image({c.x, 2990, c.width, 1, c.width, 1});
        m.s.image_row(c.row);
        EXPECT_EQ(m.byte(2990, 0), c.byte0) << c.x << " " << c.width;
        EXPECT_EQ(m.byte(2990, 1), c.byte1) << c.x << " " << c.width;
    }
}

// Nothing lands outside its row: dots at x 2400 (on the page, past the buffer's
// 2400 dots), images over either edge, rows beyond the announced count.
TEST(Pcl5Raster, DrawingStaysInItsRow) {
    Pcl5 m({{3, 1}});
    // The window is wider than the page, so the clip alone does not keep the drawing inside a row.
    m.s.set_clip(-100, 0, 2500, 3000);
    m.s.begin_band();
    m.s.draw_span(2390, 2450, 2990);
    // Dots 2396..2399 fit, which gives 0F in byte 299, and the other four do not. Running on would
    // ink byte 0 of y 2981, the next row in the buffer.
    m.s.begin_image({2396, 2980, 8, 1, 8, 1});
    m.s.image_row({0x00, 0x00});
    // Five of the eight dots land on the page, 0..4, which gives F8. The three left of it would
    // fall into byte 299 of y 2969, the row before in the buffer.
    m.s.begin_image({-3, 2970, 8, 1, 8, 1});
    m.s.image_row({0x00});
    m.s.begin_image({0, 2960, 8, 1, 8, 1});
    m.s.image_row({0x00});
    m.s.image_row({0x00});  // beyond its one row: would be y 2959
    for (int16_t y : {2991, 2981, 2969, 2959}) EXPECT_EQ(m.byte(y, 0), 0x00) << y;
    for (int16_t y : {2989, 2979, 2969}) EXPECT_EQ(m.byte(y, 299), 0x00) << y;
    EXPECT_EQ(m.byte(2990, 299), 0xFF);
    EXPECT_EQ(m.byte(2980, 299), 0x0F);
    EXPECT_EQ(m.byte(2970, 0), 0xF8);
    EXPECT_EQ(m.byte(2960, 0), 0xFF);
}

}  // namespace

namespace {
// Wild options, clip windows and coordinates: the work area beside the band
// buffer (the host's, never the module's to write) and the code stay as they were.
TEST(Pcl5Raster, NothingOutsideTheBandIsWritten) {
    // The 9 for option 1, the 7 for option 2 and the last 9 for option 3 are refused, so the job
    // stays raster. The 9 for option 4 picks the random method.
    Pcl5 m({{1, 9}, {2, 7}, {3, 1}, {4, 9}, {3, 9}});
    const uint32_t work = emu::linear(m.info().work_area.segment, m.info().work_area.offset);
    // 0x5A mixes set and clear bits, so a byte overwritten with solid ink or with none would show.
    // The 4200 bytes reach well past the 2400 of work_area_size.
    m.s.machine().write(work, Bytes(4200, 0x5A).data(), 4200);
    const uint32_t code = m.s.host().load_paragraph() * 16u;
    const Bytes code_before = m.s.machine().read(code, 0x1000);
    m.s.set_clip(-32768, -32768, 32767, 32767);
    // The second pass repeats the calls after the band has moved down.
    for (int band = 0; band < 2; ++band) {
        m.s.begin_band();
        const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
        // One row just outside and one just inside at each edge of the band.
        for (int16_t y : {int16_t(top + 1), top, bottom, int16_t(bottom - 1)}) {
            m.s.draw_span(-32768, 32767, y);
            m.s.fill_rect(-20000, y, 20000, y);
            m.s.draw_polyline({{-5000, y}, {5000, y}}, false);
        }
        // 32767 dots from -30000 cover the whole width of the page. One of the two announced rows
        // is sent, so the next begin_image also meets an unfinished image.
        m.s.begin_image({-30000, top, 32767, 2, 0, 0});
        m.s.image_row(Bytes(4096, 0x00));
        m.s.begin_image({30000, top, 8, 1, 8, 1});
        m.s.image_row({0x00, 0x00});
        // Starts on the band's lowest row, so its second and third rows fall below the band, and
        // its dots from 2400 on fall off the right edge.
        m.s.begin_image({2390, bottom, 20, 3, 20, 3});
        for (int r = 0; r < 3; ++r) m.s.image_row({0, 0, 0, 0});
        m.s.host().reset_buffers();
        const emu::HostBuffer points = m.s.host().put(Bytes(8, 0));
        m.s.call(slot::draw_polyline, {16384, points.offset, points.segment, 1});  // cannot lie in its segment
        m.s.end_band();
    }
    EXPECT_EQ(m.s.machine().read(work, 4200), Bytes(4200, 0x5A));
    EXPECT_EQ(m.s.machine().read(code, 0x1000), code_before);
}
}  // namespace

namespace {
// Option 3 after the open swaps the handlers under the job (hosts do not): the
// raster end_band of a page the vector open made one band sends only the
// buffer's 80 rows and reads nothing past it.
TEST(Pcl5Raster, PersonalitySwappedUnderAJob) {
    Pcl5 m;
    m.s.set_option(3, 2);
    m.s.channel().clear();
    m.s.begin_band();
    // The vector open set the band to reach down to y 0, so the raster end_band takes it for the
    // page's last and returns 0.
    EXPECT_EQ(m.s.end_band(), 0);
    const auto w = m.writes();
    // 80 rows of two writes and the three that end a page. Going by the band's own height would
    // have sent 3001 rows.
    ASSERT_EQ(w.size(), 2u * 80 + 3);
    EXPECT_EQ(w[0], "\x1b*b1W");
    EXPECT_EQ(w[160], "\x1b*rB");
}
}  // namespace

namespace {
// The line rule stepped dot by dot from the first end point, as a check of lines
// that start far outside the band or the clip window.
std::vector<Point> line_rule(int x1, int y1, int x2, int y2) {
    std::vector<Point> dots;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // The longer direction moves one dot a step; equal distances take the second branch.
    if (dx > dy) {
        // Starting from the lower x makes the dots independent of the order of the end points.
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        // err starts at half the longer distance and gains the shorter one after each dot; once it
        // exceeds the longer one, y moves. For (0, 0) to (4, 2) it goes 2, 4, then 6, which steps
        // y and leaves 2, so y runs 0, 0, 1, 1, 2.
        int err = dx / 2, y = y1;
        for (int x = x1; x <= x2; ++x) {
            dots.push_back({int16_t(x), int16_t(y)});
            if ((err += dy) > dx) err -= dx, y += y1 < y2 ? 1 : -1;
        }
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        // The same rule with x and y exchanged.
        int err = dy / 2, x = x1;
        for (int y = y1; y <= y2; ++y) {
            dots.push_back({int16_t(x), int16_t(y)});
            if ((err += dx) > dy) err -= dy, x += x1 < x2 ? 1 : -1;
        }
    }
    return dots;
}

TEST(Pcl5Raster, LongLinesIntoTheBand) {
    // Most of each line lies outside the band. Where it enters, the error term must equal that of
    // a walk from the end point, so a short cut that rounds would move dots.
    const std::vector<std::array<int, 4>> lines = {
        {-20000, 2990, 37, 2996},   // x-major from far left of the clip window
        {37, 2996, -20000, 2990},   // the same, ends swapped
        {5, 2000, 60, 2999},        // y-major from far below the band
        {60, 32000, 5, 2950},       // y-major from far above it, going left
        {-30000, -30000, 30, 2960}, // both
    };
    for (const auto& l : lines) {
        Pcl5 m({{3, 1}});
        m.s.set_clip(0, 0, 2400, 3000);
        m.s.begin_band();
        m.s.draw_polyline({{int16_t(l[0]), int16_t(l[1])}, {int16_t(l[2]), int16_t(l[3])}}, false);
        // The first band's 80 rows by the leftmost 64 dots. No end point has x above 60, so these
        // columns hold whatever can show.
        std::vector<std::vector<bool>> expected(80, std::vector<bool>(64, false));
        // line_rule gives the whole line, so the window's left edge and the band's rows are
        // applied here.
        for (Point d : line_rule(l[0], l[1], l[2], l[3]))
            if (d.x >= 0 && d.x < 64 && d.y >= 2921 && d.y <= 3000) expected[size_t(d.y - 2921)][size_t(d.x)] = true;
        for (int y = 2921; y <= 3000; ++y)
            for (int c = 0; c < 8; ++c) {
                uint8_t byte = 0;
                for (int b = 0; b < 8; ++b)
                    if (expected[size_t(y - 2921)][size_t(c * 8 + b)]) byte |= uint8_t(0x80 >> b);
                // Blank bytes are compared too, so stray dots count as well as missing ones.
                ASSERT_EQ(m.byte(int16_t(y), c), byte) << l[0] << "," << l[1] << " row " << y << " byte " << c;
            }
    }
}
}  // namespace

namespace {
// The slow walk: every segment stepped dot by dot over its whole length, each dot
// inside the band and the clip window drawn as a one-dot span with the random
// thresholds taken in the walk's order. The module must leave the same band
// buffers while walking only the rows of each band.
struct SlowWalk {
    uint32_t state = 0x67B139E8;  // the module's random state at load
    uint8_t random_byte() {
        state += 0x96D73111u;
        state ^= state >> 11;
        return uint8_t((state & 0xFF) ^ 0x88);
    }
    std::vector<uint8_t> band(const std::vector<Point>& points, int16_t bottom, int16_t top, int16_t x_max, uint8_t grey) {
        std::vector<uint8_t> buffer(80 * 300, 0);
        for (size_t i = 0; i + 1 < points.size(); ++i)
            for (Point d : line_rule(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y)) {
                if (d.y < bottom || d.y > top || d.x < 0 || d.x > x_max) continue;
                const bool ink = grey == 0 || (grey != 255 && random_byte() > grey);
                if (d.x >= 2400) continue;
                uint8_t& b = buffer[size_t((d.y - bottom) * 300 + d.x / 8)];
                b = uint8_t(ink ? b | (0x80 >> (d.x & 7)) : b & ~(0x80 >> (d.x & 7)));
            }
        return buffer;
    }
};

void count_block(void* blocks, uint32_t, uint32_t) { ++*static_cast<uint64_t*>(blocks); }

TEST(Pcl5Raster, LongPolylineWalksOnlyTheBandsRows) {
    std::vector<Point> points;
    uint32_t seed = 99;
    auto next = [&seed](int range) { return int((seed = seed * 1103515245u + 12345u) >> 8) % range; };
    for (int i = 0; i < 400; ++i) {
        // Mostly long x-major segments across the page, some steep ones, some
        // far outside it.
        const int kind = next(8);
        const int16_t x = int16_t(kind == 0 ? next(60000) - 30000 : next(2600) - 100);
        const int16_t y = int16_t(kind == 1 ? next(60000) - 30000 : next(3200) - 100);
        points.push_back({x, y});
    }
    Pcl5 m({{3, 1}, {4, 2}});
    m.s.set_clip(0, 0, 2400, 3000);
    m.grey(128);
    SlowWalk slow;
    const uint32_t buffer = emu::linear(m.s.host().data_segment(), m.map.at("pcl5_band_buffer").segment_offset);
    for (int band = 0, more = 1; more; ++band) {
        m.s.begin_band();
        const DriverInfo i = m.info();
        m.s.draw_polyline(points, false);
        ASSERT_EQ(m.s.machine().read(buffer, 80 * 300), slow.band(points, i.band_bottom, i.band_top, i.x_max, 128))
            << "band " << band;
        more = m.s.end_band();
    }

    // Many segments within the top band's rows: a band they miss costs a few
    // blocks a segment, a band they cover the walk of its dots.
    std::vector<Point> top_rows;
    for (int i = 0; i < 200; ++i) top_rows.push_back({int16_t(i % 2 ? 2399 : 0), int16_t(2930 + next(70))});
    Pcl5 t({{3, 1}});
    t.s.set_clip(0, 0, 2400, 3000);
    std::vector<uint64_t> cost;
    for (int more = 1; more;) {
        t.s.begin_band();
        uint64_t blocks = 0;
        t.s.machine().observe_blocks(count_block, &blocks);
        t.s.draw_polyline(top_rows, false);
        t.s.machine().observe_blocks(nullptr, nullptr);
        cost.push_back(blocks);
        more = t.s.end_band();
    }
    ASSERT_EQ(cost.size(), 38u);
    EXPECT_GT(cost[0], 200u * 2000);  // every segment's 2400 dots
    for (size_t band = 1; band < cost.size(); ++band) EXPECT_LT(cost[band], 200u * 60) << "band " << band;
}
}  // namespace

namespace {
// The span as its rule says it, dot by dot: the ends swapped and cut to the clip
// window's columns, then the pattern cell of each dot, or one random threshold
// per dot of the page, set or cleared in the row; over a band buffer of the
// test's own.
struct SpanRule {
    int clip_min, clip_max, bottom, x_max, dither;
    uint32_t state = 0x67B139E8;  // the module's random state at load
    std::vector<uint8_t> band = std::vector<uint8_t>(80 * 300, 0);
    void span(int xl, int xr, int y, uint8_t grey) {
        if (xr < xl) std::swap(xl, xr);
        xl = std::max(xl, clip_min), xr = std::min(xr, clip_max);
        for (int x = std::max(xl, 0); x <= std::min(xr, x_max); ++x) {
            bool ink;
            if (dither == 2) {
                ink = grey == 0;
                if (grey != 0 && grey != 255) {
                    state += 0x96D73111u;
                    state ^= state >> 11;
                    ink = uint8_t((state & 0xFF) ^ 0x88) > grey;
                }
            } else {
                ink = (dither == 0 ? CLUSTERED : DISPERSED)[grey >> 4][y & 3][x & 3] == '1';
            }
            if (x > 2399) continue;
            uint8_t& b = band[size_t((y - bottom) * 300 + x / 8)];
            b = uint8_t(ink ? b | (0x80 >> (x & 7)) : b & ~(0x80 >> (x & 7)));
        }
    }
};

TEST(Pcl5Raster, SpansAsTheRuleDrawsThem) {
    for (uint16_t dither : {0, 1, 2}) {
        SCOPED_TRACE("dither " + std::to_string(dither));
        Pcl5 m({{3, 1}, {4, dither}});
        m.s.set_clip(-50, 0, 2450, 3000);  // wider than the page: the row's end holds
        m.s.begin_band();
        SpanRule rule{-50, 2450, m.info().band_bottom, m.info().x_max, dither};
        uint32_t seed = 7 + dither;
        auto next = [&seed](int range) { return int((seed = seed * 1103515245u + 12345u) >> 8) % range; };
        // Spans of every length from each bit of the first bytes and up to the
        // row's end, both ends swapped, and random ones over one another.
        std::vector<std::array<int, 3>> spans;
        for (int a = -9; a < 17; ++a)
            for (int len : {0, 1, 6, 7, 8, 9, 15, 16, 17, 40}) spans.push_back({a, a + len, 2999});
        for (int a = 2380; a < 2402; ++a) spans.push_back({a, 2450, 2998});
        spans.push_back({2450, -50, 2997});
        for (int k = 0; k < 600; ++k) {
            const int xl = next(2600) - 100, len = next(8) == 0 ? next(2500) : next(40);
            spans.push_back({next(2) ? xl : xl + len, next(2) ? xl + len : xl, 2921 + next(80)});
        }
        const uint32_t buffer = emu::linear(m.s.host().data_segment(), m.map.at("pcl5_band_buffer").segment_offset);
        for (size_t k = 0; k < spans.size(); ++k) {
            const auto& sp = spans[k];
            const uint8_t grey = uint8_t(next(5) == 0 ? (next(2) ? 0 : 255) : next(256));
            m.grey(grey);
            m.s.draw_span(int16_t(sp[0]), int16_t(sp[1]), int16_t(sp[2]));
            rule.span(sp[0], sp[1], sp[2], grey);
            if (k % 50 == 0 || k + 1 == spans.size())
                ASSERT_EQ(m.s.machine().read(buffer, 80 * 300), rule.band)
                    << "after span " << k << ": " << sp[0] << ".." << sp[1] << " row " << sp[2];
        }
    }
}

// A row is sent up to its last inked byte, however many bytes its page has.
TEST(Pcl5Raster, RowLengthUpToTheLastInk) {
    struct Page {
        uint16_t paper, personality;
        int bytes;  // (x_max + 7) / 8
    } pages[] = {{0, 1, 300}, {2, 1, 293}, {2, 2, 147}, {0, 2, 150}};
    for (const Page& p : pages) {
        Pcl5 m({{2, p.paper}, {3, p.personality}});
        const DriverInfo i = m.info();
        m.s.set_clip(0, 0, i.x_max, i.y_max);
        m.s.begin_band();
        // Row k down from the band's top: one dot in byte last_byte[k]; the
        // first rows hold none.
        std::vector<int> last_byte = {-1};
        for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 8}) last_byte.push_back(b);
        for (int b = p.bytes - 9; b < p.bytes; ++b) last_byte.push_back(b);
        for (size_t k = 0; k < last_byte.size(); ++k) {
            if (last_byte[k] < 0) continue;
            const int16_t y = int16_t(i.band_top - int(k));
            m.s.draw_span(0, 0, y);  // ink in byte 0 too: the scan stops at the last
            const int16_t x = int16_t(std::min(8 * last_byte[k] + int(k % 8), int(i.x_max)));
            m.s.draw_span(x, x, y);
        }
        m.s.channel().clear();
        m.s.end_band();
        const auto w = m.writes();
        for (size_t k = 0; k < last_byte.size(); ++k) {
            const int length = std::max(last_byte[k] + 1, 1);
            EXPECT_EQ(w.at(2 * k), "\x1b*b" + std::to_string(length) + "W") << p.bytes << " row " << k;
            EXPECT_EQ(w.at(2 * k + 1).size(), size_t(length)) << p.bytes << " row " << k;
        }
    }
}
}  // namespace
