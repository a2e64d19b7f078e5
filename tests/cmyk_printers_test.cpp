// The two CMYK row printers: black replacement in spans and image rows, staged
// image rows, row commands per ink and head row, the small printer's half
// resolution and page end, option tables, open, close and abort, and printed
// pages against drawn ones.
#include <gtest/gtest.h>

#include "band_printer_support.h"

namespace {
// Drives two row printer modules in the emulated PC and compares their plane memory and the bytes
// they send with values worked out by hand. Page y grows upward, so band row r lies at y = top -
// r. Drawing and image calls fill the planes, end_band sends them and moves on to the next band,
// and the band's top is read again after that. The option tests check page geometry and opening
// bytes. The last suite runs a whole job, captures the planes after each band is drawn, and
// compares those pages with the decoded stream.
const std::string LARGE = "cmyk-large", SMALL = "cmyk-small";
const std::string PLANES = "_ZN12_GLOBAL__N_16planesE";
const std::string STAGING = "_ZN12_GLOBAL__N_17stagingE";
enum Plane { Y = 0, C = 1, M = 2, K = 3 };
// The literal is split because A is a hex digit: written in one piece, the escape would take it in
// and no longer be the single byte 0x1B. The splits before c, D and 4 below have the same reason.
const Bytes ADVANCE = text("\x1b" "A");

// The base constructor has opened the module by the time stride and rows are set. The stride fits
// the widest page of each printer: 266 bytes hold 2128 dots, 126 bytes hold 1008. Narrower pages
// leave the end of each plane row unused.
struct Cmyk : BandModule {
    Cmyk(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& options = {})
        : BandModule(name, options), stride(name == LARGE ? 266 : 126), rows(name == LARGE ? 24 : 12) {}
    int stride, rows;
    // The planes follow one another, each rows * stride bytes long. On the large printer, row 2 of
    // plane K starts at (3 * 24 + 2) * 266 = 19684. A negative count reads stride bytes, which is
    // one whole row when from is 0.
    Bytes row(int plane, int r, int from = 0, int count = -1) {
        return read(PLANES, uint32_t((plane * rows + r) * stride + from), size_t(count < 0 ? stride : count));
    }
    // Byte `column` of band row r in the four planes Y, C, M, K.
    std::array<uint8_t, 4> inks(int r, int column) {
        std::array<uint8_t, 4> a{};
        for (int p = 0; p < 4; ++p) a[size_t(p)] = row(p, r, column, 1)[0];
        return a;
    }
    // An image row reaches the module as three calls in the order red, green, blue, where a set
    // bit means light. The third call turns the staged planes into ink, so tests of incomplete
    // rows call s.image_row directly instead.
    void image_row(const Bytes& red, const Bytes& green, const Bytes& blue) {
        s.image_row(red);
        s.image_row(green);
        s.image_row(blue);
    }
    // Read from the module at each call, because end_band moves the band and a stored value would
    // then point at the previous one.
    int16_t top() { return info().band_top; }
};
using Inks = std::array<uint8_t, 4>;  // Y, C, M, K

// The eight dot colours: dot i of a byte has red bit i & 4, green i & 2, blue i & 1.
const Bytes RED = {0x0F}, GREEN = {0x33}, BLUE = {0x55};
// black dot 0; cyan for blue, green, cyan (1, 2, 3); magenta for blue, red, magenta
// (1, 4, 5); yellow for green, red, yellow (2, 4, 6); white 7 none.
const Inks EIGHT_DOT_INKS = {0x2A, 0x70, 0x4C, 0x80};

class CmykBoth : public testing::TestWithParam<std::string> {};

// The first two calls must leave the planes alone, since the inks of a dot depend on all three
// colours. Dot 0 is dark in all three and becomes black, 0x80 in K, instead of yellow, cyan and
// magenta on top of each other.
TEST_P(CmykBoth, ImageRowOfTheEightDotColoursGetsTheirInks) {
    Cmyk m(GetParam());
    m.s.begin_image({0, m.top(), 8, 1, 8, 1});
    m.s.image_row(RED);
    m.s.image_row(GREEN);
    EXPECT_EQ(m.inks(0, 0), (Inks{0, 0, 0, 0})) << "two planes draw nothing";
    m.s.image_row(BLUE);
    EXPECT_EQ(m.inks(0, 0), EIGHT_DOT_INKS);
    // Staging goes back to all ones after the conversion. Ones are light, so bytes that the next
    // row leaves unfilled add no ink.
    EXPECT_EQ(m.read(STAGING, 0, 1), Bytes{0xFF}) << "staging white again";
}

// The colour to draw with and the plane bytes expected from it, in the order Y, C, M, K. Blue, for
// example, is cyan plus magenta and leaves Y and K at 0.
struct SolidCase {
    uint8_t r, g, b;
    Inks inks;
};
TEST_P(CmykBoth, SpansOfTheSolidColoursAndAGrey) {
    // Case i is drawn on band row i. The eight cases take rows 0 to 7, which leaves rows 8 to 11
    // for the grey even in the small printer's band of 12.
    const std::vector<SolidCase> cases = {
        {0, 0, 0, {0, 0, 0, 0xFF}},          {0, 0, 255, {0, 0xFF, 0xFF, 0}}, {0, 255, 0, {0xFF, 0xFF, 0, 0}},
        {0, 255, 255, {0, 0xFF, 0, 0}},      {255, 0, 0, {0xFF, 0, 0xFF, 0}}, {255, 0, 255, {0, 0, 0xFF, 0}},
        {255, 255, 0, {0xFF, 0, 0, 0}},      {255, 255, 255, {0, 0, 0, 0}},
    };
    Cmyk m(GetParam());
    for (size_t i = 0; i < cases.size(); ++i) {
        const SolidCase& c = cases[i];
        m.colour(0, 0, 0);
        m.s.draw_span(0, 15, int16_t(m.top() - int(i)));  // black under it: the span is opaque
        m.colour(c.r, c.g, c.b);
        m.s.draw_span(0, 7, int16_t(m.top() - int(i)));
        EXPECT_EQ(m.inks(int(i), 0), c.inks) << "colour " << int(c.r) << " " << int(c.g) << " " << int(c.b);
        // The black span ran to x = 15 and the coloured one stops at x = 7, so the second byte
        // must still be plain black. This catches a span that clears or inks past its right end.
        EXPECT_EQ(m.inks(int(i), 1), (Inks{0, 0, 0, 0xFF}));
    }
    // Grey 128: level (127 + 4) / 8 = 16, AA 55 AA 55 of no ink, so 55 AA 55 AA of
    // black by page row, and no colour ink.
    m.grey(128);
    for (int r = 8; r < 12; ++r) m.s.draw_span(0, 7, int16_t(m.top() - r));
    for (int r = 8; r < 12; ++r) {
        // The pattern is chosen by the page row's parity, not the band row's, so that it joins up
        // across bands. With the top at 599, band row 8 is page row 591, which is odd, and gives
        // 0xAA.
        const uint8_t black = ((m.top() - r) & 1) ? 0xAA : 0x55;
        EXPECT_EQ(m.inks(r, 0), (Inks{0, 0, 0, black})) << "band row " << r;
    }
}

TEST_P(CmykBoth, StagedRowsConvertEveryThirdCallAndKeepToTheirSpan) {
    Cmyk m(GetParam());
    m.colour(0, 0, 0);
    m.s.fill_rect(0, int16_t(m.top() - 3), 31, m.top());
    // One byte wide, x 3..6: only those dots change.
    m.s.begin_image({3, m.top(), 4, 1, 4, 1});
    // A row's first byte covers the page byte that holds x, not eight dots starting at x. Dots 3
    // to 6 are mask 0x1E, and white clears them from 0xFF, leaving 0xE1.
    m.image_row({0xFF}, {0xFF}, {0xFF});
    EXPECT_EQ(m.inks(0, 0), (Inks{0, 0, 0, 0xE1}));
    // Last dot on a byte's first dot: x 6..8, last mask 0x80.
    m.s.begin_image({6, int16_t(m.top() - 1), 3, 1, 3, 1});
    // Three dots need two bytes here because they straddle a byte boundary: dots 6 and 7 clear
    // 0x03 in the first byte, and dot 8 clears 0x80 in the second.
    m.image_row({0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF});
    EXPECT_EQ(m.inks(1, 0), (Inks{0, 0, 0, 0xFC}));
    EXPECT_EQ(m.inks(1, 1), (Inks{0, 0, 0, 0x7F}));
    // An incomplete row (two planes), then another image elsewhere: nothing of
    // the first shows.
    m.s.begin_image({16, int16_t(m.top() - 2), 8, 1, 8, 1});
    m.s.image_row({0x00});
    m.s.image_row({0x00});
    // begin_image has to restart the plane count. If the two dark planes were still counted, the
    // next red plane would complete the abandoned row and the later planes would be taken for the
    // wrong colours.
    m.s.begin_image({0, int16_t(m.top() - 3), 8, 1, 8, 1});
    m.image_row({0xFF}, {0xFF}, {0x00});  // yellow
    EXPECT_EQ(m.inks(3, 0), (Inks{0xFF, 0, 0, 0}));
    EXPECT_EQ(m.inks(3, 2), (Inks{0, 0, 0, 0xFF})) << "dots 16..23 keep their black";
}

TEST_P(CmykBoth, ImageRowsContinueAtTheTopOfTheNextBand) {
    Cmyk m(GetParam());
    // Starting on the last row makes the first image row fit this band and the second fall into
    // the next one, for either band height.
    const int16_t y = int16_t(m.top() - (m.rows - 1));  // the band's last row
    m.s.begin_image({8, y, 8, 3, 8, 3});
    m.image_row({0x00}, {0x00}, {0x00});
    EXPECT_EQ(m.inks(m.rows - 1, 1), (Inks{0, 0, 0, 0xFF}));
    m.s.image_row({0x00});  // incomplete when the band ends
    m.s.end_band();
    // Three calls must give exactly one row here, so the lone red plane sent before end_band may
    // not count towards it. The light half 0xF0 leaves black 0x0F, at the same x as before and on
    // row 0 of the new band.
    m.image_row({0xF0}, {0xF0}, {0xF0});  // the next image row, no new begin_image
    EXPECT_EQ(m.inks(0, 1), (Inks{0, 0, 0, 0x0F}));
    EXPECT_EQ(m.inks(0, 0), (Inks{0, 0, 0, 0})) << "nothing outside the span";
}

TEST_P(CmykBoth, NothingWrittenOutsideThePlanesAndStaging) {
    Cmyk m(GetParam());
    // The clip is opened far beyond the page so that it stops nothing, and the module's own limits
    // have to keep the drawing inside its buffers.
    m.s.set_clip(-3000, -3000, 32000, 32000);
    const std::vector<std::pair<std::string, uint32_t>> buffers = {
        {PLANES, uint32_t(4 * m.rows * m.stride)}, {STAGING, uint32_t(3 * m.stride)}, {"_ZN12_GLOBAL__N_15imageE", 16}};
    // Taken after opening and setting the clip, since those calls may change module memory
    // themselves. From here on, a byte that differs outside the named buffers was written by
    // drawing.
    const Bytes before = m.outside(buffers);
    m.colour(0, 0, 0);
    m.s.draw_span(-3000, 32000, m.top());
    m.s.fill_rect(-3000, -3000, 32000, 32000);
    const int16_t x_max = m.info().x_max;
    // The page width is a multiple of 8, so its last byte is completely black. The byte after it
    // belongs to the same plane row, because the page is narrower than the stride, and must stay
    // 0.
    EXPECT_EQ(m.row(K, 0, x_max / 8, 2), (Bytes{0xFF, 0})) << "spans stop at the page's last dot";
    m.s.begin_image({0, m.top(), 1008, 40, 1008, 40});  // more rows than the band
    for (int r = 0; r < 40 * 3; ++r) m.s.image_row(Bytes(126, 0x00));
    // Image rows 0 to 29 lie above the band, and rows 30 to 39 land on band rows 0 to 9 in white.
    // The band's last row, 11 or 23, therefore keeps its black. If the first 30 rows were moved
    // down into the band instead, it would turn white.
    m.s.begin_image({0, int16_t(m.top() + 30), 8, 40, 8, 40});  // starts above the band
    for (int r = 0; r < 40 * 3; ++r) m.s.image_row(Bytes(1, 0xFF));
    m.s.begin_image({int16_t(m.stride * 8 - 8), m.top(), 16, 2, 16, 2});  // past the staging line
    for (int r = 0; r < 2 * 3; ++r) m.s.image_row(Bytes(2, 0x00));
    m.s.begin_image({30000, m.top(), 30000, 1, 30000, 1});  // x + width beyond 16 bits
    for (int r = 0; r < 3; ++r) m.s.image_row(Bytes(8, 0x00));
    EXPECT_EQ(m.outside(buffers), before);
    EXPECT_EQ(m.row(K, m.rows - 1, 0, 1), Bytes{0xFF}) << "rows above the band were dropped, not shifted";
}

// The names are mapped by hand because GoogleTest does not accept the hyphen of the module names
// in a test name.
INSTANTIATE_TEST_SUITE_P(Printers, CmykBoth, testing::Values(LARGE, SMALL), [](const auto& i) {
    return i.param == LARGE ? std::string("large") : std::string("small");
});

// The command is ESC, I, a code for ink and head row, and three digits giving the number of data
// bytes. That makes six bytes before the data, the 6 that the option tests add when they cut a
// command out of a stream.
Bytes row_command(char code, const std::string& digits, const Bytes& data) {
    return text(std::string("\x1bI") + code + digits) + data;
}

// A page of full-width spans, one on the top row of every band: what each band's
// end_band sent, up to the last band (at most 200 bands).
std::vector<Bytes> span_on_every_band(BandModule& m) {
    std::vector<Bytes> sent;
    // end_band returns 0 after the last band, which ends the loop. The limit of 200 keeps a module
    // that never returns 0 from hanging the test, and is above the longest page expected here, 144
    // bands.
    for (uint16_t r = 1; r != 0 && sent.size() < 200;) {
        m.s.draw_span(0, 32767, m.info().band_top);
        sent.push_back(m.sent_by([&] { r = m.s.end_band(); }));
    }
    return sent;
}

// The 24 band rows go out as six groups of four head rows. A code is the ink's base character plus
// the head row, so cyan on head row 1 is '<' + 1, or '='. Giving each ink and row its own dot
// position makes a swapped plane or row show up in the data.
TEST(CmykLargeRows, CodesPerInkAndHeadRowInSendOrder) {
    Cmyk m(LARGE);
    const std::vector<std::pair<Plane, std::array<uint8_t, 3>>> inks = {
        {Y, {255, 255, 0}}, {C, {0, 255, 255}}, {M, {255, 0, 255}}, {K, {0, 0, 0}}};
    // Group 1 (band rows 4..7): on head row r, ink p gets a dot at x = 8 p + r.
    for (const auto& [p, rgb] : inks) {
        m.colour(rgb[0], rgb[1], rgb[2]);
        for (int r = 0; r < 4; ++r) m.s.draw_span(int16_t(8 * p + r), int16_t(8 * p + r), int16_t(m.top() - 4 - r));
    }
    auto data = [](int p, int r) {
        Bytes b(216, 0);
        b[size_t(p)] = uint8_t(0x80 >> r);
        return b;
    };
    Bytes group;
    // The inks are sent in the order M, Y, C, K, which differs from the plane order in memory. p
    // still selects the data byte, because the dots were placed by plane number.
    for (const auto& [p, base] : std::vector<std::pair<Plane, char>>{{M, '4'}, {Y, '8'}, {C, '<'}, {K, '0'}})
        for (int r = 0; r < 4; ++r) group = group + row_command(char(base + r), "216", data(p, r));
    // Group 0 is empty and sends just its advance. Group 1 sends its sixteen rows and then an
    // advance, and the four empty groups after it make six advances in all.
    const Bytes expected = ADVANCE + group + ADVANCE + times(4, ADVANCE) + text("\x1b#*0");
    EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.s.end_band(), 1); }), expected);
    // The second call finds nothing left to send, so end_band must have cleared the planes after
    // sending them.
    EXPECT_EQ(m.sent_by([&] { m.s.end_band(); }), times(6, ADVANCE) + text("\x1b#*0")) << "an empty band";
}

TEST(CmykLargeRows, LayoutZeroTestsAndSendsOnly216Bytes) {
    Cmyk m(LARGE);
    m.s.begin_image({2000, m.top(), 8, 1, 8, 1});  // plane byte 250: beyond what is sent
    m.image_row({0x00}, {0x00}, {0x00});
    // Confirms that the ink really is in the plane. Otherwise the missing row command below would
    // prove nothing about the 216 byte limit.
    ASSERT_EQ(m.inks(0, 250), (Inks{0, 0, 0, 0xFF}));
    m.s.begin_image({1720, int16_t(m.top() - 1), 8, 1, 8, 1});
    m.image_row({0x00}, {0x00}, {0x00});
    // Band row 0 holds ink at byte 250 alone, beyond the bytes tested, so it counts as empty and
    // gets no command. Row 1 has x = 1720 in byte 215, the last one sent.
    EXPECT_EQ(m.sent_by([&] { m.s.end_band(); }),
              row_command('1', "216", Bytes(215, 0) + Bytes{0xFF}) + times(6, ADVANCE) + text("\x1b#*0"));
}

// One plane byte and the two bytes it is sent as, each dot followed by a blank one. 0x96 is 1001
// 0110: the high half becomes 1000 0010, or 0x82, and the low half 0010 1000, or 0x28.
struct WidenCase {
    uint8_t source, first, second;
};
// At half resolution a group is two band rows, sent on head rows 0 and 2. Band row 1 is thus code
// '2' of the first group and row 2 is code '0' of the second, with an advance between them. The 12
// rows make six groups.
TEST(CmykSmallRows, HalfResolutionWidensEveryDotAndUsesEveryOtherHeadRow) {
    const std::vector<WidenCase> cases = {{0xFF, 0xAA, 0xAA}, {0xF0, 0xAA, 0x00}, {0x0F, 0x00, 0xAA},
                                          {0x80, 0x80, 0x00}, {0x01, 0x00, 0x02}, {0x96, 0x82, 0x28}};
    for (const WidenCase& c : cases) {
        Cmyk m(SMALL);
        // Black on band rows 1 (second of the pair: code '2') and 2 (next half, code '0').
        for (int r : {1, 2}) {
            m.s.begin_image({0, int16_t(m.top() - r), 8, 1, 8, 1});
            // Image bits are light where set, so the complement leaves black exactly on the
            // source's dots.
            const Bytes light = {uint8_t(~c.source)};
            m.image_row(light, light, light);
        }
        Bytes data(108, 0);
        data[0] = c.first;
        data[1] = c.second;
        const Bytes expected = row_command('2', "108", data) + ADVANCE + row_command('0', "108", data) +
                               times(5, ADVANCE);
        EXPECT_EQ(m.sent_by([&] { m.s.end_band(); }), expected) << "source " << int(c.source);
    }
}

TEST(CmykSmallRows, FullResolutionGroupsAndThePageEnd) {
    // Full resolution sends dots unwidened in groups of four rows, so the band has three groups
    // and three advances. Band row 5 is head row 1 of group 1, and magenta's base '4' becomes '5'.
    Cmyk m(SMALL, {{1, 1}, {3, 1}});
    m.colour(255, 0, 255);  // magenta on band row 5: group 1, head row 1
    m.s.draw_span(0, 7, int16_t(m.top() - 5));
    Bytes data(126, 0);
    data[0] = 0xFF;
    EXPECT_EQ(m.sent_by([&] { m.s.end_band(); }), ADVANCE + row_command('5', "126", data) + ADVANCE + ADVANCE);
    // Full resolution height set 0: 1200 rows, 100 bands; the page ends in 29 advances.
    Bytes last;
    // The first band has already been sent, so the count starts at 2. last ends up with the bytes
    // of the hundredth band: its own three advances and the 29 that finish the page.
    for (int band = 2; band <= 100; ++band) last = m.sent_by([&] { m.s.end_band(); });
    EXPECT_EQ(last, times(3 + 29, ADVANCE)) << "no form feed";
}

// digits is the byte count that row commands carry, (x_max + 1) / 8, and length is the tail of the
// opening bytes. The short page does not change length; it takes 216 rows, or nine bands, off the
// page.
struct LargeOptionCase {
    uint16_t layout, short_page;
    int16_t x_max, y_max;
    const char* digits;
    const char* length;
    int bands;
};
class CmykLargeOptions : public testing::TestWithParam<LargeOptionCase> {};
TEST_P(CmykLargeOptions, LayoutAndLengthMakeThePage) {
    const LargeOptionCase& c = GetParam();
    // Either order; out-of-range values leave the settings alone.
    BandModule m(LARGE, {{1, c.short_page}, {2, c.layout}, {1, 2}, {2, 3}, {3, 2}, {4, 7}}, false);
    m.open();
    const Bytes open = text("\x1b" "c" "\x1b#)1" "\x1b#$1" "\x9b<10l" "\x9b<5h" "\x1bW11" "\x1b" "D054000") +
                       text(c.length);
    EXPECT_EQ(m.s.channel().stream(), open);
    const DriverInfo info = m.info();
    EXPECT_EQ(info.x_max, c.x_max);
    EXPECT_EQ(info.y_max, c.y_max);
    EXPECT_EQ(info.band_bottom, c.y_max - 23);
    EXPECT_EQ(info.resolution_scale, 14);
    EXPECT_EQ(info.tone_steps, 32);
    EXPECT_EQ(info.work_area_size, 6384);
    m.grey(0);
    const std::vector<Bytes> bands = span_on_every_band(m);
    EXPECT_EQ(int(bands.size()), c.bands);
    // The last band carries both things checked here: a row command at its start, from the span on
    // its top row, and the form feed at its end.
    const Bytes& stream = bands.back();
    const int line_bytes = (c.x_max + 1) / 8;
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 6 + line_bytes),
              row_command('0', c.digits, Bytes(size_t(line_bytes), 0xFF)));
    EXPECT_EQ(stream.back(), 0x0C);
}
// The band count is the number of rows divided by 24: 2160 / 24 = 90 and, for the short page, 1944
// / 24 = 81.
INSTANTIATE_TEST_SUITE_P(Layouts, CmykLargeOptions,
                         testing::Values(LargeOptionCase{0, 0, 1727, 2159, "216", "\x1bM0792", 90},
                                         LargeOptionCase{0, 1, 1727, 1943, "216", "\x1bM0792", 81},
                                         LargeOptionCase{1, 0, 2127, 1631, "266", "\x1bM0612", 68},
                                         LargeOptionCase{1, 1, 2127, 1415, "266", "\x1bM0612", 59},
                                         LargeOptionCase{2, 0, 2127, 3455, "266", "\x1bM1224", 144},
                                         LargeOptionCase{2, 1, 2127, 3239, "266", "\x1bM1224", 135}));

// The band count is the number of rows divided by 12, rounded up: 515 rows make 43 bands, the last
// with 11 rows. digits is the number of bytes sent, which at half resolution is twice the plane
// bytes used.
struct SmallOptionCase {
    uint16_t full, height_set, width_set;
    int16_t x_max, y_max;
    const char* digits;
    uint8_t scale;
    int bands;
};
class CmykSmallOptions : public testing::TestWithParam<SmallOptionCase> {};
TEST_P(CmykSmallOptions, ModeAndSetsMakeThePage) {
    const SmallOptionCase& c = GetParam();
    // Option 1 last: the width set stays and the mode's width of it is taken.
    BandModule m(SMALL, {{3, c.width_set}, {2, c.height_set}, {1, c.full}, {1, 2}, {3, 2}}, false);
    m.open();
    EXPECT_EQ(m.s.channel().stream(), text("\x1b" "4" "\x1b#$1" "\x1bW10" "\x1bL11"));
    const DriverInfo info = m.info();
    EXPECT_EQ(info.x_max, c.x_max);
    EXPECT_EQ(info.y_max, c.y_max);
    EXPECT_EQ(info.band_bottom, c.y_max - 11);
    EXPECT_EQ(info.resolution_scale, c.scale);
    EXPECT_EQ(info.work_area_size, 3024);
    m.grey(0);
    const std::vector<Bytes> bands = span_on_every_band(m);
    EXPECT_EQ(int(bands.size()), c.bands);
    const Bytes& first = bands.front();
    // At half resolution each plane byte becomes two, so 432 dots take 432 / 4 = 108 bytes. At
    // full resolution 864 dots take 864 / 8, also 108. Widened black is 0xAA because a blank
    // follows each dot.
    const int sent_bytes = c.full ? (c.x_max + 1) / 8 : (c.x_max + 1) / 4;
    EXPECT_EQ(std::string(c.digits), std::to_string(sent_bytes)) << "the digits say the bytes that follow";
    const Bytes data = Bytes(size_t(sent_bytes), c.full ? 0xFF : 0xAA);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 6 + sent_bytes), row_command('0', c.digits, data));
}
INSTANTIATE_TEST_SUITE_P(Sets, CmykSmallOptions,
                         testing::Values(SmallOptionCase{0, 0, 0, 431, 599, "108", 4, 50},
                                         SmallOptionCase{0, 0, 1, 503, 599, "126", 4, 50},
                                         SmallOptionCase{0, 1, 0, 431, 514, "108", 4, 43},
                                         SmallOptionCase{0, 1, 1, 503, 514, "126", 4, 43},
                                         SmallOptionCase{1, 0, 0, 863, 1199, "108", 8, 100},
                                         SmallOptionCase{1, 0, 1, 1007, 1199, "126", 8, 100},
                                         SmallOptionCase{1, 1, 0, 863, 1030, "108", 8, 86},
                                         SmallOptionCase{1, 1, 1, 1007, 1030, "126", 8, 86}));

struct CloseCase {
    std::string name;
    uint16_t abort;
    Bytes expected;
};
TEST(CmykClose, NormalAndAbort) {
    const std::vector<CloseCase> cases = {{LARGE, 0, text("\x1b" "c")},
                                          {LARGE, 1, text("\x18\x0c\x1b" "c")},
                                          {SMALL, 0, text("\x1b" "4")},
                                          {SMALL, 1, text("\x1b" "A" "\x18\x0c\x1b" "4")}};
    for (const CloseCase& c : cases) {
        Cmyk m(c.name);
        // Closes in the middle of a page, after one band. That band's own bytes are not compared,
        // because sent_by empties the stream before it calls close.
        m.s.end_band();
        EXPECT_EQ(m.sent_by([&] { m.s.close(c.abort); }), c.expected) << c.name << " abort " << c.abort;
    }
}

// The module itself asks for the page again for each copy: end_band returns 0 after the last
// rendering, not at each page end. A copies value of 0 counts as one. The field is set after
// construction because opening writes 1 into it.
TEST(CmykCopies, RenderingsPerCopiesValue) {
    for (const auto& [copies, renderings] : std::vector<std::pair<uint8_t, int>>{{2, 2}, {0, 1}}) {
        Cmyk m(SMALL);
        m.copies(copies);
        int bands = 0;
        for (uint16_t r = 1; r != 0 && bands < 1000; ++bands) r = m.s.end_band();
        EXPECT_EQ(bands, 50 * renderings) << "copies " << int(copies);
    }
}

struct PrintCase {
    std::string name;
    std::vector<std::pair<uint16_t, uint16_t>> options;
};
// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }
class CmykPrinted : public testing::TestWithParam<PrintCase> {};
TEST_P(CmykPrinted, EveryCopyIsTheDrawnPage) {
    const PrintCase& c = GetParam();
    Cmyk m(c.name, c.options);
    const DriverInfo info = m.info();
    const bool half = c.name == SMALL && info.resolution_scale == 4;
    const int width = info.x_max + 1, height = info.y_max + 1;
    DrawnCapture drawn;
    host::JobRunner runner(m.s);
    runner.on_band_drawn([&] {
        drawn.band(m, width, [&](DrawnPage& page, const DriverInfo& band) {
            // Read in the callback, while the planes still hold the band, because sending clears
            // them. One read of all four planes also avoids a call into the machine for every dot.
            const Bytes planes = m.read(PLANES, 0, size_t(4 * m.rows * m.stride));
            // The row count comes from the band's own limits because the last band can be shorter
            // than the rest, as with 515 rows in bands of 12.
            for (int r = 0; r <= band.band_top - band.band_bottom; ++r)
                for (int x = 0; x < width; ++x) {
                    uint8_t ink = 0;
                    for (int p = 0; p < 4; ++p)
                        if (planes[size_t((p * m.rows + r) * m.stride + x / 8)] & (0x80 >> (x % 8)))
                            ink |= std::array<uint8_t, 4>{decoders::INK_Y, decoders::INK_C, decoders::INK_M,
                                                          decoders::INK_K}[size_t(p)];
                    // Turns the upward page y into a row counted from the top: with y_max 599 and
                    // band_top 587, band row 0 becomes row 12.
                    page.at(x, band.y_max - (band.band_top - r)) = ink;
                }
        });
    });
    // The module was opened above to learn its page size and is closed again before the runner
    // takes over the session.
    m.s.close(0);
    const host::JobResult result = runner.run(band_test_page(c.options, width, height, m.rows, 2));
    const decoders::PrintedJob printed = *decoders::decode_band_printer(c.name, m.info(), result.stream);
    EXPECT_TRUE(printed.unfinished.empty());
    ASSERT_EQ(drawn.pages.size(), 2u);
    ASSERT_EQ(printed.pages.size(), 2u);
    // At half resolution the printed grid is twice as fine, so the drawn dot (10, 7) is expected
    // at (20, 14) and the units between dots must be blank. The lower limit of 1000 dots keeps two
    // empty pages from passing as equal.
    const int scale = half ? 2 : 1;
    for (size_t p = 0; p < 2; ++p)
        EXPECT_GT(expect_printed_equals_drawn(printed.pages[p].to_image(1, 1), drawn.pages[p], scale, scale,
                                              "copy " + std::to_string(p + 1)),
                  1000);
}
INSTANTIATE_TEST_SUITE_P(
    Options, CmykPrinted,
    testing::Values(PrintCase{LARGE, {{2, 0}}}, PrintCase{LARGE, {{2, 1}, {1, 1}}}, PrintCase{LARGE, {{2, 2}}},
                    PrintCase{SMALL, {}}, PrintCase{SMALL, {{2, 1}, {3, 1}}}, PrintCase{SMALL, {{1, 1}}},
                    PrintCase{SMALL, {{1, 1}, {2, 1}, {3, 1}}}),
    [](const auto& i) {
        // Puts the options into the name, as in cmyk_large_o2v1_o1v1, since several cases share a
        // module and test names must be unique. Hyphens are replaced because GoogleTest does not
        // accept them.
        std::string n = i.param.name;
        for (const auto& [k, v] : i.param.options) n += "_o" + std::to_string(k) + "v" + std::to_string(v);
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

}  // namespace
