// The raster printer back ends byte for byte: per dialect a table of bands drawn
// with one-dot and short spans and the exact stream the printer must receive,
// and the job start and end bytes.
#include <gtest/gtest.h>

#include "raster_test_support.h"
#include "stream_text.h"

namespace {
using Bytes = std::vector<uint8_t>;
// Spells out runs of empty strips or rows; a count of 0 gives no bytes.
Bytes times(int n, const Bytes& b) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = out + b;
    return out;
}
// count column bytes, all 0 but `at` (index -> value).
Bytes columns(size_t count, std::initializer_list<std::pair<size_t, uint8_t>> at) {
    // The index counts bytes, not dot columns: with four bytes a column, column 47 begins at 47 *
    // 4 = 188. It must be below count, as the assignment is not checked.
    Bytes b(count, 0);
    for (const auto& [i, v] : at) b[i] = v;
    return b;
}
// Inks as RGB: cyan, magenta and yellow have a 0 in the channel they absorb, and black has 0 in
// all three.
const Bytes K = {0, 0, 0}, C = {0, 255, 255}, M = {255, 0, 255}, Y = {255, 255, 0};

// A span in a band, in band rows (0 = band_top) and an ink given as RGB.
struct Span {
    // Rows count downwards while the module's y counts upwards, so the test draws at band_top -
    // row. Both x ends are part of the span: 0 to 15 is 16 dots.
    int row;
    int16_t x0, x1;
    Bytes colour = K;
};

struct BandCase {
    const char* name;
    const char* deliverable;
    // Passed to the module as the value of option 2, which selects the resolution.
    uint16_t mode;
    std::vector<Span> spans;
    Bytes expected;  // everything the band's end_band sends
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class FirstBand : public testing::TestWithParam<BandCase> {};

TEST_P(FirstBand, SendsExactlyTheDialectsBytes) {
    const BandCase& c = GetParam();
    RasterModule m(c.deliverable, {{2, c.mode}});
    m.s.begin_band();
    // Read after begin_band, so the rows are measured from the band now being drawn.
    const int16_t top = m.info().band_top;
    for (const Span& sp : c.spans) {
        m.colour(sp.colour[0], sp.colour[1], sp.colour[2]);
        m.s.draw_span(sp.x0, sp.x1, int16_t(top - sp.row));
    }
    // Drops what the open and begin_band sent, leaving the bytes of end_band to compare.
    m.s.channel().clear();
    m.s.end_band();
    EXPECT_EQ(m.s.channel().stream(), c.expected);
}

const Bytes CR = {'\r'}, LF = {'\n'}, TRAILER = {0, 0, 0};

// A column is four bytes of six dots, with 0x20 the top one, and the header counts columns in four
// decimal digits. Row 6 is thus the top dot of byte 1, and row 23 the lowest dot of byte 3. Inks
// are sent as separate passes, cut after their own last dot: 0001 for magenta, 0002 for cyan.
// Literals such as "\x1b" "b" are split because a hex escape would otherwise swallow the b as
// another digit.
const BandCase SIXBIT_BANDS[] = {
    {"sixbit_last_black_dot_at_47", "sixbit-colour", 0, {{0, 47, 47}},
     text("\r\x1b" "b\x1b;0048") + columns(192, {{47 * 4, 0x20}}) + CR + LF},
    {"sixbit_360_header", "sixbit-colour", 1, {{23, 0, 0}}, text("\r\x1b" "b\x1b\x1d" "0001") + Bytes{0, 0, 0, 1} + CR + LF},
    {"sixbit_inks_yellow_first", "sixbit-colour", 0, {{0, 0, 0, M}, {6, 1, 1, C}},
     text("\r\x1bm\x1b;0001") + Bytes{0x20, 0, 0, 0} + CR + text("\r\x1b" "c\x1b;0002") + Bytes{0, 0, 0, 0, 0, 0x20, 0, 0} +
         CR + LF},
    {"sixbit_mono_no_colour_select", "sixbit-mono", 0, {{0, 0, 0}}, text("\x1b;0001") + Bytes{0x20, 0, 0, 0} + CR + LF},
    {"sixbit_empty_band", "sixbit-colour", 0, {}, LF},
};
// The case names are used as test names unchanged, so they may contain letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Sixbit, FirstBand, testing::ValuesIn(SIXBIT_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

Bytes cyan_up_to_9() {
    Bytes b(30, 0);
    // Three bytes a column, bit 7 at the top: row 23 is 2 * 8 + 7, the lowest bit of byte 2.
    for (int x = 0; x <= 9; ++x) b[size_t(x) * 3 + 2] = 0x01;  // band row 23: the bottom pin
    return b;
}
Bytes yellow_up_to_99() {
    Bytes b(300, 0);
    // Band row 0 is the top bit of byte 0; 100 columns of three bytes make the 300.
    for (int x = 0; x <= 99; ++x) b[size_t(x) * 3] = 0x80;
    return b;
}

// After the mode byte comes the column count, low byte first: 0x64 is 100 and 0x0A is 10, so
// yellow and cyan are cut separately. A strip without dots still sends TRAILER and LF to move the
// paper, but no CR. The band is 12 strips in mode 0 of escp24-wide and 4 in mode 1, and 2 in mode
// 1 of escp24-180.
const BandCase ESCP24_BANDS[] = {
    {"escp24colour_yellow_then_cyan", "escp24colour-wide", 1, {{0, 0, 99, Y}, {23, 0, 9, C}},
     text("\x1br\x04\x1b*\x27\x64") + Bytes{0} + yellow_up_to_99() + CR + text("\x1br\x02\x1b*\x27\x0A") + Bytes{0} +
         cyan_up_to_9() + CR + TRAILER + LF},
    {"escp24_180_mode_1_is_0x21_with_24_rows", "escp24-180", 1, {{23, 0, 0}},
     text("\x1b*\x21\x01") + Bytes{0, 0, 0, 0x01} + CR + TRAILER + LF + TRAILER + LF},
    {"escp24_wide_one_dot_at_60", "escp24-wide", 0, {{0, 0, 0}},
     text("\x1b*") + Bytes{0x00, 0x01, 0x00, 0x80} + CR + TRAILER + LF + times(11, TRAILER + LF)},
    {"escp24_empty_band", "escp24-wide", 1, {}, times(4, TRAILER + LF)},
};
INSTANTIATE_TEST_SUITE_P(Escp24, FirstBand, testing::ValuesIn(ESCP24_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

// The count includes the mode byte: ten columns of three bytes plus one is 31, or 0x1F. The
// eight-dot case has one column and the mode byte, so 2. Empty strips are a bare LF.
const BandCase IBM24_BANDS[] = {
    {"ibm24_dots_up_to_9_whole_columns", "ibm24-wide", 1, {{0, 9, 9}},
     text("\x1b[g\x1f") + Bytes{0x00, 0x0B} + columns(30, {{27, 0x80}}) + CR + LF + LF},
    {"ibm24_eight_dot_at_72", "ibm24-wide", 0, {{7, 0, 0}}, text("\x1b[g\x02") + Bytes{0x00, 0x00, 0x01} + CR + LF + times(5, LF)},
    {"ibm24_empty_band", "ibm24-wide", 1, {}, LF + LF},
};
INSTANTIATE_TEST_SUITE_P(Ibm24, FirstBand, testing::ValuesIn(IBM24_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

// Completes the paper movement of the three passes: two line feeds of 1/216 inch and this one of
// 0x16 = 22 units make 24, the height of eight pins.
const Bytes INTERLEAVE_TRAILER = text("\x1bJ\x16\r");
// At 216 dpi a band row r belongs to pass r mod 3 and pin r / 3. Row 1 is the top pin of the
// second pass, 0x80; row 23 is the bottom pin of the third, 0x01. A pass without dots is reduced
// to its line feed. The two colour printers differ in the ribbon command: one takes the byte 1,
// the other the digit 1.
const BandCase ESCP9_BANDS[] = {
    {"escp9_empty_band_at_72", "escp9-wide", 0, {}, times(15, LF)},
    {"escp9_empty_band_at_216", "escp9hi-wide", 2, {}, LF + LF + INTERLEAVE_TRAILER},
    // Black at 216 dpi is the level-112 pattern, whose row y_max - 1 has the left dot.
    {"escp9hi_dot_in_band_row_1", "escp9hi-wide", 2, {{1, 0, 0}},
     LF + text("\x1bZ\x01") + Bytes{0x00, 0x80} + CR + LF + INTERLEAVE_TRAILER},
    {"escp9_third_pass_row_23", "escp9hi-wide", 2, {{23, 4, 4}},
     LF + LF + text("\x1bZ\x05") + Bytes{0x00, 0, 0, 0, 0, 0x01} + CR + INTERLEAVE_TRAILER},
    {"escp9colour_magenta_up_to_15", "escp9colour-wide", 0, {{0, 0, 15, M}},
     Bytes{0x0D, 0x1B, 0x72, 0x01} + text("\x1bK\x10") + Bytes{0x00} + Bytes(16, 0x80) + CR + LF + LF + LF},
    {"escp9colourb_digit_colour", "escp9colourb-wide", 0, {{0, 0, 15, M}},
     text("\x1br1\x1bK\x10") + Bytes{0x00} + Bytes(16, 0x80) + CR + LF + LF + LF},
    {"escp9colour_narrow_240_by_72", "escp9colour-narrow", 2, {{7, 0, 0}},
     Bytes{0x0D, 0x1B, 0x72, 0x00} + text("\x1bZ\x01") + Bytes{0x00, 0x01} + CR + LF},
};
INSTANTIATE_TEST_SUITE_P(Escp9, FirstBand, testing::ValuesIn(ESCP9_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

const Bytes ETX = {0x03}, STRIP_END = {0x03, 0x0E};
// The first band opens with one ETX, then has 12 strips of seven rows, each closed by ETX 0x0E.
// Bit 0 is the top row, so rows 0 and 1 together make 0x03. That equals ETX and must be doubled,
// also at the end of a strip, where the real ETX of STRIP_END follows directly.
const BandCase ETX7_BANDS[] = {
    {"etx7_empty_first_band", "etx7-wide", 0, {}, ETX + times(12, STRIP_END)},
    {"etx7_etx_doubled", "etx7-wide", 0, {{0, 0, 2}, {1, 1, 1}, {2, 2, 2}},
     ETX + Bytes{0x01, 0x03, 0x03, 0x05} + STRIP_END + times(11, STRIP_END)},
    {"etx7_data_ending_in_etx", "etx7-wide", 0, {{0, 0, 0}, {1, 0, 0}},
     ETX + Bytes{0x03, 0x03} + STRIP_END + times(11, STRIP_END)},
};
INSTANTIATE_TEST_SUITE_P(Etx7, FirstBand, testing::ValuesIn(ETX7_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

const Bytes EMPTY_ROW = {0x1B, '*', 'b', '0', 'W', 0x00};
// A band is 50 rows, and an empty one still needs its transfer or the rows below would move up.
// Bit 7 is the left dot, so x = 3 is 0x80 >> 3 = 0x10. 640 dots fill 80 bytes.
const BandCase PCL_BANDS[] = {
    {"pcl_dots_only_in_byte_0", "pcl-300", 0, {{1, 3, 3}}, EMPTY_ROW + text("\x1b*b1W") + Bytes{0x10} + times(48, EMPTY_ROW)},
    // A white span raises right_extent to byte 120 without ink there.
    {"pcl_row_cut_after_its_last_dot", "pcl-300", 2, {{0, 0, 639}, {0, 960, 967, {255, 255, 255}}},
     text("\x1b*b80W") + Bytes(80, 0xFF) + times(49, EMPTY_ROW)},
    {"pcl_empty_band", "pcl-192", 0, {}, times(50, EMPTY_ROW)},
};
INSTANTIATE_TEST_SUITE_P(Pcl, FirstBand, testing::ValuesIn(PCL_BANDS),
                         [](const auto& i) { return std::string(i.param.name); });

// Job start and end bytes: what the open sends, and what a close after a
// finished page sends.
struct JobCase {
    const char* name;
    const char* deliverable;
    std::vector<std::pair<uint16_t, uint16_t>> options;
    Bytes open;
    Bytes close;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// The two unit strings differ in one byte, 0xB4 = 180 against 0xD8 = 216. The close sends the 216
// form in both ibm24 cases, whatever unit the job used.
const Bytes UNIT_180 = {0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xB4, 0x00};
const Bytes UNIT_216 = {0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xD8, 0x00};
const Bytes PCL_JOB_END = text("\x1b*rB\x1b&l0A") + Bytes{0x00};
// The same line spacing can be written in two ways: ESC 3 with 0x18 is 24/216 inch and ESC A with
// 8 is 8/72, both 1/9 inch. The interleaved 216-dpi mode sets 1/216 instead, since its passes lie
// one unit apart.
const JobCase JOBS[] = {
    {"sixbit_colour", "sixbit-colour", {}, text("\x1bL07"), text("\r\x1b" "b\x1bL08")},
    {"sixbit_mono", "sixbit-mono", {}, text("\x1bL07"), text("\x1bL08")},
    {"escp24colour", "escp24colour-wide", {}, text("\x1b" "3\x18"), Bytes{0x1B, 'r', 0x00} + text("\x1b" "2")},
    {"escp24", "escp24-narrow", {}, text("\x1b" "3\x18"), text("\x1b" "2")},
    {"ibm24_at_72", "ibm24-wide", {}, UNIT_216 + text("\x1b" "3\x18"), UNIT_216 + text("\x1b" "2")},
    {"ibm24_at_180", "ibm24-wide", {{2, 1}}, UNIT_180 + text("\x1b" "3\x18"), UNIT_216 + text("\x1b" "2")},
    {"escp9b_at_72", "escp9b-wide", {}, text("\x1b" "3\x18"), text("\x1b" "A\x0c\x1b" "2")},
    {"escp9b_at_216", "escp9b-wide", {{2, 2}}, text("\x1b" "3\x01"), text("\x1b" "A\x0c\x1b" "2")},
    {"escp9colour", "escp9colour-wide", {}, text("\x1b" "A\x08"), Bytes{0x0D, 0x1B, 0x72, 0x00} + text("\x1b" "0")},
    {"escp9colourb", "escp9colourb-wide", {}, text("\x1b" "3\x18"), text("\x1br0\x1b" "A\x0c\x1b" "2")},
    {"escp9_mono_a", "escp9-narrow", {}, text("\x1b" "A\x08"), text("\x1b" "0")},
    {"etx7_at_72", "etx7-wide", {}, Bytes{0x18, 0x1C} + text("\x1bP"), Bytes{0x18}},
    {"etx7_at_144", "etx7-narrow", {{2, 1}}, Bytes{0x18, 0x1C} + text("\x1bR"), Bytes{0x18}},
    {"etx7_mode_2", "etx7-wide", {{2, 2}}, Bytes{0x18, 0x1C} + text("\x1bR"), Bytes{0x18}},
    {"pcl_192_at_96", "pcl-192", {}, text("\x1b*rB\x1b&l6D\x1b&l66P\x1b*t96R\x1b*rA"), PCL_JOB_END + text("\x1b&l0P")},
    {"pcl_192_at_192_by_96", "pcl-192", {{2, 1}, {3, 2}}, text("\x1b*rB\x1b&l6D\x1b&l132P\x1b*r1280S\x1b*rA"),
     PCL_JOB_END + text("\x1b&l0P")},
    {"pcl_192_at_192", "pcl-192", {{2, 2}}, text("\x1b*rB\x1b&l6D\x1b&l66P\x1b*t192R\x1b*rA"), PCL_JOB_END + text("\x1b&l0P")},
    {"pcl_300_paper_3_at_150", "pcl-300", {{2, 1}, {3, 3}}, text("\x1b*rB\x1b&l27A\x1b*t150R\x1b*rA"), PCL_JOB_END},
    {"pcl_copies300", "pcl-copies300", {}, text("\x1b*rB\x1b&l2A\x1b*t75R\x1b*rA"), text("\x1b&l1X") + PCL_JOB_END},
};

class JobBytes : public testing::TestWithParam<JobCase> {};

TEST_P(JobBytes, OpenAndCloseSendTheDialectsStrings) {
    const JobCase& c = GetParam();
    RasterModule m(c.deliverable, c.options);
    EXPECT_EQ(m.s.channel().stream(), c.open);
    // No band is begun between open and close, so what follows is the close's own text.
    m.s.channel().clear();
    EXPECT_EQ(m.s.close(0), 0);
    EXPECT_EQ(m.s.channel().stream(), c.close);
}
INSTANTIATE_TEST_SUITE_P(Dialects, JobBytes, testing::ValuesIn(JOBS),
                         [](const auto& i) { return std::string(i.param.name); });

// A one-band page (a page no taller than a band; the host's record made to say
// so): the frame opens and closes in the same emit, before the engine's FF.
TEST(Etx7Frame, OneBandPageOpensAndClosesTheFrame) {
    RasterModule m("etx7-wide");
    // 83 down to 0 is 84 rows, exactly 12 strips of seven, so the first band is also the last. The
    // fields are set after the open and before begin_band.
    m.s.write_info_field<int16_t>(offsetof(DriverInfo, y_max), 83);
    m.s.write_info_field<int16_t>(offsetof(DriverInfo, band_top), 83);
    m.s.write_info_field<int16_t>(offsetof(DriverInfo, band_bottom), 0);
    m.s.begin_band();
    m.s.channel().clear();
    EXPECT_EQ(m.s.end_band(), 0);
    // The inner parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(m.s.channel().stream(), ETX + times(12, STRIP_END) + (Bytes{0x03, 0x02, 0x0C}));
    m.s.channel().clear();
    m.s.close(0);
    EXPECT_EQ(m.s.channel().stream(), Bytes{0x18}) << "a finished page leaves nothing to close";
}

// Abandoned in the middle of a page: the engine's form feed, then the frame is
// closed and ejected; a second close finds no frame open.
TEST(Etx7Frame, AbortDuringAPageClosesTheFrame) {
    RasterModule m("etx7-wide");
    m.s.begin_band();
    // The page has more bands to come, so the frame opened by this one is still open when the
    // close arrives.
    m.s.end_band();
    m.s.channel().clear();
    m.s.close(1);
    EXPECT_EQ(m.s.channel().stream(), (Bytes{0x0C, 0x03, 0x02, 0x0C, 0x18}));
    m.s.open();
    m.s.channel().clear();
    m.s.close(0);
    EXPECT_EQ(m.s.channel().stream(), Bytes{0x18}) << "the next job, with no page, ends with the reset alone";
}

// pcl-copies300 lets the printer make the copies: one command per page, one
// rendering, and the count back to 1 at the end of the job.
TEST(PclCopies, PrinterMakesTheCopies) {
    RasterModule m("pcl-copies300");
    m.copies(3);
    m.s.channel().clear();
    m.s.begin_band();
    EXPECT_EQ(m.s.channel().stream(), text("\x1b&l3X\x1b*rB\x1b*rA"));
    // The count drops to 1 as soon as the printer has been told 3; left at 3, the page would also
    // be rendered three times.
    EXPECT_EQ(m.info().copies, 1);
    int bands = 1;
    // A non-zero end_band asks for another band. 727 rows fill 14 bands of 50 and leave 27 for the
    // fifteenth.
    while (m.s.end_band() != 0) {
        m.s.begin_band();
        ++bands;
    }
    EXPECT_EQ(bands, 15) << "727 rows in bands of 50: the page rendered once";
}

TEST(PclCopies, OtherPclPrintersOnlyRestartRaster) {
    for (const char* name : {"pcl-300", "pcl-192"}) {
        RasterModule m(name);
        m.copies(3);
        m.s.channel().clear();
        m.s.begin_band();
        EXPECT_EQ(m.s.channel().stream(), text("\x1b*rB\x1b*rA")) << name;
        // Without a copies command to the printer, the count must stay 3, or the request would be
        // lost.
        EXPECT_EQ(m.info().copies, 3) << name;
    }
}

}  // namespace
