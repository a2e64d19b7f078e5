// The PCL colour printer: geometry by paper and resolution, the open stream,
// span and image planes, mode-2 plane rows and the band, page and copies loop.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "host/band_image.h"
#include "module_map.h"
#include "stream_text.h"

namespace {
using Bytes = std::vector<uint8_t>;
using Options = std::vector<std::pair<uint16_t, uint16_t>>;

struct PclColour {
    explicit PclColour(const Options& options = {}) {
        for (const auto& [n, v] : options) s.set_option(n, v);
        EXPECT_EQ(s.open(), 0);
        copies(1);
    }
    emu::DriverSession s{driver_path("pclcolour")};
    ModuleMap map = ModuleMap::load("pclcolour");

    DriverInfo info() const { return s.info(); }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    int row_bytes() { return s.machine().read16(emu::linear(s.host().data_segment(), map.at("pclcolour_band").segment_offset)); }
    int plane_bytes() {
        return s.machine().read16(emu::linear(s.host().data_segment(), map.at("pclcolour_band").segment_offset) + 4);
    }
    // Byte c of band row r (0 = band_top) in plane k (0 red, 1 green, 2 blue), 1 = light.
    uint8_t byte(int k, int r, int c) {
        const uint32_t buffer = emu::linear(s.host().data_segment(), map.at("pclcolour_band_buffer").segment_offset);
        return s.machine().read8(buffer + uint32_t(k * plane_bytes() + r * row_bytes() + c));
    }
    // Plane rows of the band: writes after the last take.
    std::vector<Bytes> writes() {
        std::vector<Bytes> w;
        for (const auto& c : s.channel().calls())
            if (c.kind == emu::ChannelCall::write) w.push_back(c.bytes);
        return w;
    }
};

// Undoes mode 2 the way a printer reads it: a control byte 0..127 copies the next
// c + 1 bytes, 129..255 repeats the next byte 257 - c times; 128 is not sent.
Bytes decode_mode2(const Bytes& payload) {
    Bytes out;
    for (size_t i = 0; i < payload.size();) {
        const uint8_t c = payload[i++];
        EXPECT_NE(c, 0x80) << "control 0x80 at payload byte " << i - 1;
        if (c < 0x80) {
            EXPECT_LE(i + c + 1, payload.size()) << "literal group runs past the payload";
            for (int k = 0; k <= c && i < payload.size(); ++k) out.push_back(payload[i++]);
        } else {
            EXPECT_LT(i, payload.size()) << "run group without its byte";
            if (i < payload.size()) out.insert(out.end(), size_t(257 - c), payload[i++]);
        }
    }
    return out;
}

Bytes without_trailing_zeros(Bytes row) {
    while (!row.empty() && row.back() == 0) row.pop_back();
    return row;
}

// ---- Geometry and DriverInfo ----

struct Geometry {
    uint16_t paper, resolution;
    int16_t x_max, y_max;
    int row_bytes, band_rows;
    uint8_t resolution_scale;
};
const Geometry GEOMETRY[] = {
    {0, 1, 1439, 1889, 180, 50, 8},  {0, 0, 719, 944, 90, 100, 4},  {1, 1, 1439, 2429, 180, 50, 16},
    {1, 0, 719, 1214, 90, 100, 8},   {2, 1, 1919, 2969, 240, 37, 16}, {2, 0, 959, 1484, 120, 75, 8},
    {3, 1, 1983, 2879, 248, 36, 8},  {3, 0, 991, 1439, 124, 72, 4},  {4, 1, 1439, 1979, 180, 50, 8},
    {4, 0, 719, 989, 90, 100, 4},
};

TEST(PclColour, GeometryByPaperAndResolution) {
    for (const Geometry& g : GEOMETRY) {
        SCOPED_TRACE("paper " + std::to_string(g.paper) + " resolution " + std::to_string(g.resolution));
        PclColour m({{3, g.paper}, {2, g.resolution}});
        const DriverInfo d = m.info();
        EXPECT_EQ(d.x_max, g.x_max);
        EXPECT_EQ(d.y_max, g.y_max);
        EXPECT_EQ(d.band_top, g.y_max);
        EXPECT_EQ(d.band_bottom, g.y_max + 1 - g.band_rows);
        EXPECT_EQ(d.resolution_scale, g.resolution_scale);
        EXPECT_EQ(m.row_bytes(), g.row_bytes);
        EXPECT_EQ(m.plane_bytes(), g.row_bytes * g.band_rows);
    }
}

TEST(PclColour, DriverInfoAndChannel) {
    PclColour m;
    const DriverInfo d = m.info();
    EXPECT_EQ(d.colour_model, 0);
    EXPECT_EQ(d.capabilities[0], 0);
    EXPECT_EQ(d.capabilities[1], 0);
    EXPECT_EQ(d.min_line_width, 1);
    const uint8_t caps5[6] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.capabilities_5[i], caps5[i]);
    EXPECT_EQ(d.row_format, 2);
    EXPECT_EQ(d.aux_x, 0);
    EXPECT_EQ(d.aspect_x, 1);
    EXPECT_EQ(d.aspect_y, 1);
    EXPECT_EQ(d.device_class, 2);
    EXPECT_EQ(d.capabilities_b[0], 0);
    EXPECT_EQ(d.capabilities_b[1], 7);
    EXPECT_EQ(d.tone_steps, 25);
    EXPECT_EQ(d.colour_count, 0);
    EXPECT_EQ(d.palette.offset | d.palette.segment, 0);
    EXPECT_EQ(d.work_area_size, 5952);
    EXPECT_EQ(d.work_area.segment, m.s.host().data_segment());
    EXPECT_EQ(d.work_area.offset, m.map.at("pclcolour_work_area").segment_offset);
    const auto& open = m.s.channel().calls().at(0);
    EXPECT_EQ(open.params[0], 0);
    EXPECT_EQ(open.params[1], 0x060C);
    EXPECT_EQ(open.params[2], 18);
}

// Values outside what the options name leave the previous value.
TEST(PclColour, OptionsOutsideTheirRangeAreIgnored) {
    struct Case {
        Options options;
        uint16_t line_word;
        int16_t x_max;
    } cases[] = {
        {{{1, 3}}, 0x0660, 1439},
        {{{1, 3}, {1, 4}}, 0x0660, 1439},
        {{{2, 0}, {2, 2}}, 0x060C, 719},   // 2 would divide by zero
        {{{3, 2}, {3, 5}}, 0x060C, 1919},  // no paper 5
    };
    for (const Case& c : cases) {
        PclColour m(c.options);
        EXPECT_EQ(m.s.channel().calls().at(0).params[1], c.line_word);
        EXPECT_EQ(m.info().x_max, c.x_max);
    }
}

TEST(PclColour, OpenStream) {
    struct Case {
        Options options;
        std::vector<std::string> writes;
    } cases[] = {
        {{},
         {"\x1b" "E", "\x1b*r3U", "\x1b*b2M", "\x1b&l", "2", "A", "\x1b&l1H", "\x1b&l1E", "\x1b*p-22Y", "\x1b*t180R",
          "\x1b*r1A"}},
        {{{2, 0}, {3, 3}, {4, 0x0100}, {5, 2}},  // the flag is the value's low byte: 0
         {"\x1b" "E", "\x1b*r3U", "\x1b*b2M", "\x1b&l", "27", "A", "\x1b&l3H", "\x1b&l1E", "\x1b*p-22Y", "\x1b*t90R",
          "\x1b*r1A"}},
        {{{4, 1}},
         {"\x1b" "E", "\x1b*r3U", "\x1b*b2M", "\x1b&l", "2", "A", "\x1b&l1H", "\x1b&l1E", "\x1b*p-22Y", "\x1b*t180R",
          "\x1b&k3W", "\x1b*r1A"}},
    };
    for (const Case& c : cases) {
        PclColour m(c.options);
        std::vector<Bytes> expected;
        for (const std::string& w : c.writes) expected.push_back(text(w));
        EXPECT_EQ(m.writes(), expected);
    }
}

// ---- Drawing ----

TEST(PclColour, SpanMasksAndLevels) {
    PclColour m;
    const int16_t top = m.info().band_top;  // 1889: y & 3 = 1
    m.colour(0, 0, 0);
    m.s.draw_span(5, 3, top);  // nothing: right before left
    m.s.draw_span(3, 5, top);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.byte(k, 0, 0), 0xE3) << "plane " << k;  // only bits 0x1C go dark
        EXPECT_EQ(m.byte(k, 0, 1), 0xFF);
    }
    // 7 is level 0 (no light), 8 level 1, 255 level 16 (all light); rows y & 3 = 1 and 0.
    m.colour(7, 8, 255);
    m.s.draw_span(0, 15, top);
    m.s.draw_span(0, 15, int16_t(top - 1));
    const uint8_t expected[2][3] = {{0x00, 0x08, 0xFF}, {0x00, 0x80, 0xFF}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c) EXPECT_EQ(m.byte(k, r, c), expected[r][k]) << r << " " << k << " " << c;
    m.colour(255, 255, 255);
    m.s.draw_span(0, 15, top);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.byte(k, 0, 0), 0xFF);
}

// A clip window past the page's sides reaches neither the next row nor the next
// plane; spans outside the band change nothing; the y range is not the span's.
TEST(PclColour, SpansStayInTheirRow) {
    PclColour m;
    const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
    m.s.set_clip(-500, 5000, 9000, 5000);
    m.colour(0, 0, 0);
    m.s.draw_span(-300, 8000, int16_t(top - 1));
    m.s.draw_span(0, 100, int16_t(top + 1));
    m.s.draw_span(0, 100, int16_t(bottom - 1));
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 180; ++c) {
            EXPECT_EQ(m.byte(k, 0, c), 0xFF);
            EXPECT_EQ(m.byte(k, 1, c), 0x00);
            EXPECT_EQ(m.byte(k, 2, c), 0xFF);
        }
    // Rectangles do take the clip window's y range.
    m.s.set_clip(0, bottom, 1439, int16_t(bottom + 1));
    m.s.fill_rect(0, bottom, 7, top);
    EXPECT_EQ(m.byte(0, 46, 0), 0xFF);
    EXPECT_EQ(m.byte(0, 48, 0), 0x00);
    EXPECT_EQ(m.byte(0, 49, 0), 0x00);
}

TEST(PclColour, ImagePlaneRows) {
    PclColour m;
    const int16_t top = m.info().band_top;
    // Plane rows come R, G, B, then the next row one down; 4 pixels at x = 3 are
    // bits 0x1E of byte 0, the host's row starting at bit 3.
    m.s.begin_image({3, top, 4, 2, 4, 2});
    m.s.image_row({0x00});
    m.s.image_row({0x0A});
    m.s.image_row({0xFF});
    m.s.image_row({0x10});
    m.s.image_row({0x00});
    m.s.image_row({0x00});
    const uint8_t expected[2][3] = {{0xE1, 0xEB, 0xFF}, {0xF1, 0xE1, 0xE1}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.byte(k, r, 0), expected[r][k]) << r << " " << k;
    // 12 pixels at x = 4: the low nibble of byte 0 and all of byte 1.
    m.s.begin_image({4, int16_t(top - 2), 12, 1, 12, 1});
    for (int k = 0; k < 3; ++k) m.s.image_row({0x00, 0x00});
    EXPECT_EQ(m.byte(1, 2, 0), 0xF0);
    EXPECT_EQ(m.byte(1, 2, 1), 0x00);
    EXPECT_EQ(m.byte(1, 2, 2), 0xFF);
}

// Pixels past the row's end and rows outside the band are not stored; an image
// of no width stores nothing.
TEST(PclColour, ImagesStayInTheBand) {
    PclColour m;
    const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
    m.s.begin_image({1432, int16_t(top - 3), 40, 1, 40, 1});
    for (int k = 0; k < 3; ++k) m.s.image_row(Bytes(5, 0x00));
    m.s.begin_image({0, int16_t(bottom + 1), 8, 3, 8, 3});  // its third row lies below the band
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m.s.image_row({0x00});
    m.s.begin_image({8, top, 0, 1, 0, 1});
    for (int k = 0; k < 3; ++k) m.s.image_row({0x00});
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.byte(k, 3, 179), 0x00);
        EXPECT_EQ(m.byte(k, 4, 0), 0xFF);
        EXPECT_EQ(m.byte(k, 48, 0), 0x00);
        EXPECT_EQ(m.byte(k, 49, 0), 0x00);
        EXPECT_EQ(m.byte(k, 0, 1), 0xFF);
        EXPECT_EQ(m.byte(k, 0, 0), 0xFF);
    }
}

// ---- Mode-2 plane rows ----

Bytes sequence(int n, int first) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(first + i));
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Mode2Case {
    const char* name;
    Bytes row;
    Bytes payload;
};
const Mode2Case MODE2_CASES[] = {
    {"runs_then_literal_taking_a_pair", {5, 5, 5, 7, 9, 9, 0, 0}, {0xFE, 5, 0x02, 7, 9, 9}},
    {"one_literal", {1, 2, 3}, {0x02, 1, 2, 3}},
    {"pair_run_is_not_extended", {0x11, 0x11, 0x22}, {0xFF, 0x11, 0x00, 0x22}},
    {"run_of_180", Bytes(180, 0xFF), {0x81, 0xFF, 0xCD, 0xFF}},
    {"zeros", Bytes(16, 0), {}},
    {"200_different", sequence(200, 1), cat({{0x7E}, sequence(127, 1), {0x48}, sequence(73, 128)})},
    {"pair_joins_a_literal_with_room", cat({sequence(126, 1), {0xAA, 0xAA}}),
     cat({{0x7F}, sequence(126, 1), {0xAA, 0xAA}})},
    {"pair_without_room_is_a_run", cat({sequence(127, 1), {0xAA, 0xAA}}),
     cat({{0x7E}, sequence(127, 1), {0xFF, 0xAA}})},
    {"run_of_128", Bytes(128, 0x33), {0x81, 0x33}},
    {"run_of_129", Bytes(129, 0x33), {0x81, 0x33, 0x00, 0x33}},
    {"trailing_zeros_dropped", {0, 5, 0, 0, 0}, {0x01, 0, 5}},
};

// Ledger at 180 dpi: rows of 240 bytes, 37 to a band. Every case goes in as the
// red plane of one image row; the band's plane rows then come out in order.
TEST(PclColourRows, Mode2Payloads) {
    PclColour m({{3, 2}});
    const int16_t top = m.info().band_top;
    const int n = int(std::size(MODE2_CASES));
    std::mt19937 random(11);
    std::vector<Bytes> rows;
    for (const Mode2Case& c : MODE2_CASES) rows.push_back(c.row);
    const uint8_t alphabet[] = {0x00, 0x01, 0xFF};
    while (rows.size() < 37) {
        Bytes r(random() % 241);
        for (uint8_t& b : r) b = alphabet[random() % 3];
        rows.push_back(r);
    }
    m.s.begin_image({0, top, 1920, 37, 1920, 37});
    for (const Bytes& r : rows) {
        Bytes red = r;
        red.resize(240, 0);
        m.s.image_row(red);
        m.s.image_row(Bytes(240, 0));
        m.s.image_row(Bytes(240, 0));
    }
    m.s.channel().clear();
    EXPECT_EQ(m.s.end_band(), 1);
    const std::vector<Bytes> w = m.writes();
    ASSERT_EQ(w.size(), 37u * 3);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i < size_t(n) ? MODE2_CASES[i].name : "random row " + std::to_string(i));
        for (int k = 0; k < 3; ++k) {
            const Bytes& write = w[i * 3 + size_t(k)];
            ASSERT_GE(write.size(), 7u);
            const size_t length = write.size() - 7;
            const std::string header = "\x1b*b" + std::string(1, char('0' + length / 100)) +
                                       char('0' + length / 10 % 10) + char('0' + length % 10) + (k == 2 ? "W" : "V");
            EXPECT_EQ(std::string(write.begin(), write.begin() + 7), header);
            const Bytes payload(write.begin() + 7, write.end());
            if (k > 0) {
                EXPECT_TRUE(payload.empty());
                continue;
            }
            if (i < size_t(n)) EXPECT_EQ(payload, MODE2_CASES[i].payload);
            EXPECT_EQ(decode_mode2(payload), without_trailing_zeros(rows[i]));
        }
    }
}

// ---- Band, page and copies ----

// Letter at 90 dpi: bands of 100 rows, 944..845 down to a last band of 45 rows.
TEST(PclColourPages, BandsFormFeedsAndCopies) {
    struct Case {
        uint8_t copies;
        int renderings;
    } cases[] = {{1, 1}, {2, 2}, {0, 1}};
    for (const Case& c : cases) {
        PclColour m({{2, 0}});
        m.copies(c.copies);
        m.s.channel().clear();
        std::vector<std::pair<int16_t, int16_t>> bands;
        int form_feeds = 0, renderings = 0;
        for (int pass = 0; pass < 100; ++pass) {
            EXPECT_EQ(m.s.begin_band(), 0);
            bands.push_back({m.info().band_top, m.info().band_bottom});
            const uint16_t more = m.s.end_band();
            const auto w = m.writes();
            const size_t rows = size_t(bands.back().first - bands.back().second + 1);
            const bool last = bands.back().second == 0;
            ASSERT_EQ(w.size(), rows * 3 + (last ? 1 : 0));
            if (last) {
                EXPECT_EQ(w.back(), Bytes{0x0C});
                ++form_feeds;
                ++renderings;
            }
            m.s.channel().clear();
            if (!more) break;
            EXPECT_EQ(m.info().band_top, last ? 944 : bands.back().first - 100);
        }
        EXPECT_EQ(renderings, c.renderings) << int(c.copies);
        EXPECT_EQ(form_feeds, c.renderings);
        EXPECT_EQ(bands.size(), size_t(10 * c.renderings));
        EXPECT_EQ(bands[0], std::make_pair(int16_t(944), int16_t(845)));
        EXPECT_EQ(bands[9], std::make_pair(int16_t(44), int16_t(0)));
        EXPECT_EQ(m.info().band_bottom, 845);  // back at the top for the next page
        EXPECT_EQ(m.s.close(1), 0);
        EXPECT_EQ(m.writes(), (std::vector<Bytes>{text("\x1b*rC"), text("\x1b" "E")}));
    }
}

}  // namespace

namespace {
// Wild options, clip windows and coordinates leave the band record before the
// buffer and the work area after it (written only by end_band) as they were.
TEST(PclColour, NothingOutsideTheBandIsWritten) {
    PclColour m({{1, 9}, {2, 2}, {3, 9}, {2, 0xFFFF}});
    const uint32_t work = emu::linear(m.info().work_area.segment, m.info().work_area.offset);
    m.s.machine().write(work, Bytes(5952, 0x5A).data(), 5952);
    const uint32_t record = emu::linear(m.s.host().data_segment(), m.map.at("pclcolour_band").segment_offset);
    const Bytes record_before = m.s.machine().read(record, 6);
    const int16_t top = m.info().band_top, bottom = m.info().band_bottom;
    m.s.set_clip(-32768, -32768, 32767, 32767);
    m.colour(0, 0, 0);
    for (int16_t y : {int16_t(top + 1), top, bottom, int16_t(bottom - 1)}) {
        m.s.draw_span(-32768, 32767, y);
        m.s.fill_rect(-20000, y, 20000, y);
    }
    m.s.fill_rect(-20000, -20000, 20000, 20000);
    m.s.begin_image({-30000, top, 32767, 0, 0, 0});
    for (int k = 0; k < 3; ++k) m.s.image_row(Bytes(4096, 0x00));
    m.s.begin_image({1400, bottom, 20000, 3, 0, 0});
    for (int k = 0; k < 9; ++k) m.s.image_row(Bytes(2504, 0x00));
    EXPECT_EQ(m.s.machine().read(work, 5952), Bytes(5952, 0x5A));
    EXPECT_EQ(m.s.machine().read(record, 6), record_before);
}
}  // namespace
