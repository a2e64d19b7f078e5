// The stream decoders on hand-made streams: where each dialect's column bits,
// line feeds and framing put the dots, and that a byte outside the dialect
// stops the decoder at that byte.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "host/decoders/decoders.h"
#include "stream_text.h"

namespace {
using namespace decoders;
using Bytes = std::vector<uint8_t>;
using Dot = std::tuple<int, int, uint8_t>;  // x, y in page units, ink

Bytes repeat(uint8_t b, size_t n) { return Bytes(n, b); }

std::set<Dot> dots_of(const PrintedPage& page) {
    std::set<Dot> dots;
    for (const auto& [y, row] : page.rows)
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x]) dots.insert({int(x), y, row[x]});
    return dots;
}

struct DecodeCase {
    const char* name;
    Dialect dialect;
    Bytes stream;
    std::set<Dot> first_page;  // the page the first form feed ends
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, DotsLandWhereTheDialectPutsThem) {
    const DecodeCase& c = GetParam();
    PrintedJob job = decode(c.dialect, c.stream);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(dots_of(job.pages[0]), c.first_page);
    EXPECT_TRUE(job.unfinished.empty());
}

const DecodeCase DECODE_CASES[] = {
    // Six-bit: 4 bytes a column, bit 5 of byte 0 the top pin; x in 1/360 inch.
    {"sixbit_top_and_bottom_pins", Dialect::sixbit24,
     text("\x1bL07\r\x1b" "b\x1b;0002") + Bytes{0x20, 0, 0, 0x01, 0, 0x10, 0, 0} + text("\r\n\x1b;0001") +
         Bytes{0x20, 0, 0, 0} + text("\r\n\f"),
     {{0, 0, INK_K}, {0, 23, INK_K}, {2, 7, INK_K}, {0, 24, INK_K}}},
    {"sixbit_colours_overprint_at_360", Dialect::sixbit24,
     text("\x1bL07\r\x1by\x1b\x1d" "0001") + Bytes{0x20, 0, 0, 0} + text("\r\x1b" "c\x1b\x1d" "0002") +
         Bytes{0, 0, 0, 0, 0x20, 0, 0, 0} + text("\r\x1bm\x1b;0001") + Bytes{0x20, 0, 0, 0} + text("\r\n\f"),
     {{0, 0, INK_Y | INK_M}, {1, 0, INK_C}}},
    // ESC/P 24-pin: ESC * 0 is 8 dots 1/60 inch apart at 60 dpi, 0x27 24 dots at 180.
    {"escp24_eight_and_twenty_four_dot", Dialect::escp24,
     text("\x1b" "3\x18\x1b*") + Bytes{0x00, 2, 0, 0x80, 0x01} + text("\r") + Bytes{0, 0, 0} + text("\n\x1b*") +
         Bytes{0x27, 1, 0, 0x00, 0x00, 0x01} + text("\r\f"),
     {{0, 0, INK_K}, {6, 21, INK_K}, {0, 24 + 23, INK_K}}},
    {"escp24_ribbon_colours", Dialect::escp24,
     text("\x1br\x04\x1b*") + Bytes{0x28, 1, 0, 0x80, 0, 0} + text("\r\x1br\x02\x1b*") +
         Bytes{0x21, 1, 0, 0, 0x80, 0} + text("\r\f"),
     {{0, 0, INK_Y}, {0, 8, INK_C}}},
    // ESC/P 9-pin: 1/216 inch down; ESC J and a 1/216 line feed for the interleave.
    {"escp9_interleave", Dialect::escp9,
     text("\x1b" "3\x01\x1bZ") + Bytes{1, 0, 0x80} + text("\r\n\x1bZ") + Bytes{1, 0, 0x01} +
         text("\r\n\x1bJ\x16\r\x1bK") + Bytes{1, 0, 0x80} + text("\r\f"),
     {{0, 0, INK_K}, {0, 1 + 21, INK_K}, {0, 24, INK_K}}},
    {"escp9_dialects_line_spacing_and_colour", Dialect::escp9,
     text("\x1b" "A\x08\x1br\x01\x1bL") + Bytes{1, 0, 0x80} + text("\r\n\x1b" "3\x18\x1br2\x1bK") + Bytes{1, 0, 0x80} +
         text("\r\n\x1b" "0\n\x1bK") + Bytes{1, 0, 0x80} + text("\f"),
     {{0, 0, INK_M}, {0, 24, INK_C}, {0, 48 + 27, INK_C}}},
    // IBM-style: ESC [ \ unit, ESC 3 in that unit, ESC [ g count includes the mode byte.
    {"ibm24_units_and_modes", Dialect::ibm24,
     Bytes{0x1b, '[', '\\', 4, 0, 0, 0, 0xB4, 0} + text("\x1b" "3\x18\x1b[g") + Bytes{4, 0, 0x0B, 0, 0, 0x01} +
         text("\r\n") + Bytes{0x1b, '[', '\\', 4, 0, 0, 0, 0xD8, 0} + text("\x1b" "3\x18\x1b[g") +
         Bytes{3, 0, 0x00, 0, 0x80} + text("\r\n\f"),
     {{0, 23 * 6, INK_K}, {12, 144, INK_K}}},
    // ETX: bit 0 the top pin, ETX ETX a data byte, ETX SO the next strip.
    {"etx7_framing", Dialect::etx7,
     Bytes{0x18, 0x1C, 0x1b, 'P', 0x03, 0x01, 0x03, 0x03, 0x40, 0x03, 0x0E, 0x01, 0x03, 0x0E, 0x03, 0x02, 0x0C},
     {{0, 0, INK_K}, {2, 0, INK_K}, {2, 1, INK_K}, {4, 6, INK_K}, {0, 7, INK_K}}},
    // PCL: a row per transfer, bit 7 the left dot; NUL and empty rows still count.
    {"pcl_rows", Dialect::pcl_raster,
     text("\x1b*rB\x1b&l6D\x1b&l66P\x1b*t96R\x1b*rA\x1b*rB\x1b*rA\x1b*b2W") + Bytes{0x80, 0x01} +
         text("\x1b*b0W") + Bytes{0} + text("\x1b*b1W") + Bytes{0x40} + text("\f"),
     {{0, 0, INK_K}, {15, 0, INK_K}, {1, 2, INK_K}}},
};
INSTANTIATE_TEST_SUITE_P(Dialects, DecodeCases, ::testing::ValuesIn(DECODE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
    const char* name;
    Dialect dialect;
    Bytes stream;
    size_t offset;  // the byte the decoder must name
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedStreams : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedStreams, StopAtTheByteNotUnderstood) {
    const MalformedCase& c = GetParam();
    try {
        decode(c.dialect, c.stream);
        FAIL() << "decoded without complaint";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.offset, c.offset) << e.what();
    }
}

const MalformedCase MALFORMED_CASES[] = {
    {"sixbit_data_with_high_bits", Dialect::sixbit24, text("\x1bL07\x1b;0001") + Bytes{0, 0x40, 0, 0}, 11},
    {"sixbit_count_not_digits", Dialect::sixbit24, text("\x1b;00x1"), 4},
    {"sixbit_line_feed_at_text_spacing", Dialect::sixbit24, text("\n"), 0},
    {"escp24_unknown_mode", Dialect::escp24, Bytes{0x1b, '*', 0x03, 1, 0, 0x80}, 2},
    {"escp24_short_data", Dialect::escp24, Bytes{0x1b, '*', 0x27, 2, 0} + repeat(0, 5), 10},
    {"escp24_has_no_esc_k", Dialect::escp24, Bytes{0x1b, 'K', 1, 0, 0x80}, 1},
    {"escp9_colour_off_the_ribbon", Dialect::escp9, text("\x1br\x03"), 2},
    {"escp9_stray_text", Dialect::escp9, text("\rA"), 1},
    // The 00 00 00 strip trailer and the digit colour form belong to one printer each.
    {"escp9_has_no_strip_trailer", Dialect::escp9, Bytes{0x1b, 'K', 1, 0, 0x80, '\r', 0x00, '\n'}, 6},
    {"escp24_has_no_digit_colour", Dialect::escp24, text("\x1br1"), 2},
    {"ibm24_partial_column", Dialect::ibm24, Bytes{0x1b, '[', 'g', 3, 0, 0x0B, 1, 2}, 6},
    {"etx7_bit_7_in_a_column", Dialect::etx7, Bytes{0x1b, 'R', 0x03, 0x01, 0x80}, 4},
    {"etx7_unknown_etx_sequence", Dialect::etx7, Bytes{0x1b, 'R', 0x03, 0x03, 0x05}, 4},
    {"etx7_data_outside_graphics", Dialect::etx7, Bytes{0x1b, 'P', 0x41}, 2},
    {"pcl_row_outside_raster_graphics", Dialect::pcl_raster, text("\x1b*b1W\x80"), 4},
    {"pcl_unknown_command", Dialect::pcl_raster, text("\x1b*rA\x1b*c5G"), 8},
};
INSTANTIATE_TEST_SUITE_P(Dialects, MalformedStreams, ::testing::ValuesIn(MALFORMED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintedPageImage, GridAndBoundsAreChecked) {
    PrintedPage page;
    page.x_units_per_inch = 360;
    page.y_units_per_inch = 180;
    page.put(4, 3, INK_C);
    PageImage image = page.to_image(180, 180, 10, 10);
    EXPECT_EQ(image.at(2, 3), INK_C);
    EXPECT_THROW(page.to_image(60, 180, 10, 10), std::runtime_error) << "x = 4/360 inch is not on a 60-dpi grid";
    EXPECT_THROW(page.to_image(180, 180, 2, 10), std::runtime_error) << "dot outside the page";
}

TEST(DeliverableDialects, EveryRasterPrinterHasOne) {
    EXPECT_EQ(dialect_of_deliverable("escp9b-widedark"), Dialect::escp9);
    EXPECT_EQ(dialect_of_deliverable("pcl-copies300"), Dialect::pcl_raster);
    EXPECT_EQ(dialect_of_deliverable("postscript"), std::nullopt);
}

}  // namespace
