// The compact band printers' stream decoders stop at the first byte they cannot
// account for, naming its offset and what is wrong; and a few streams that are
// well formed decode to the pages they describe.
#include <gtest/gtest.h>

#include <functional>

#include "band_printer_support.h"

namespace {
using decoders::DecodeError;
using decoders::PrintedJob;
using Decoder = std::function<PrintedJob(const Bytes&)>;

// Runs hand-made command streams through four decoders that share one call shape, a byte stream in
// and a PrintedJob out. The table of bad streams checks that a decoder throws at an exact offset
// with a telling message; the last test checks the pages of two good streams. The offsets are
// worked out from the lengths of the helper streams here, so changing a helper moves them.
const Decoder RGB = decoders::decode_rgb_rows;
const Decoder LARGE = decoders::decode_cmyk_large;
const Decoder SMALL = [](const Bytes& b) { return decoders::decode_cmyk_small(b, 2); };
const Decoder MONO = decoders::decode_mono_blocks;

// 247 bytes in all, a length the offsets below rely on. The 0xF2 0x00 after the O is 242, the
// number of bytes that follow it.
const Bytes RGB_ROW = Bytes{0x1B, '[', 'O', 0xF2, 0x00, 0x80, 0x1F, 0x00, 0x64, 0x60} + Bytes(237, 0xFF);
// Twelve bytes of commands, then the bitmap, so a block of 8 x 25 ends at offset 12 + 25. The
// width has to be a multiple of 8, or the bitmap comes out short.
Bytes block(uint8_t n, uint16_t w, uint16_t h) {
    return Bytes{0x1B, 'v', 0, n, 0x1B, 'v', 1, n, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)} +
           Bytes(size_t(w / 8) * h, 0);
}

// Needs a stream that is not empty.
Bytes without_last(Bytes b) {
    b.pop_back();
    return b;
}

struct BadCase {
    const char* name;
    Decoder decode;
    Bytes stream;
    size_t offset;
    // Only a part of the message, looked up as a substring, so the rest of the wording may change
    // freely.
    const char* what;
};
// Found by GoogleTest through its name and signature; a failure then shows the case name instead
// of a dump of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class BandDecoderErrors : public testing::TestWithParam<BadCase> {};
TEST_P(BandDecoderErrors, StopAtTheByteWithWhatIsWrong) {
    const BadCase& c = GetParam();
    try {
        c.decode(c.stream);
        // Reached when nothing was thrown: a bad stream that decodes quietly is a failure too.
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.offset, c.offset) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
}
// Some offsets name the start of the command and others the byte within it. For rgb_row_below_page
// the page length takes 3 bytes and 520 rows fit, so the row at fault starts at 3 + 520 x 247. A
// cut stream is reported at its end: mono_short_bitmap has 12 + 100 - 1 = 111 bytes.
INSTANTIATE_TEST_SUITE_P(
    Streams, BandDecoderErrors,
    testing::Values(
        BadCase{"rgb_stray_byte", RGB, {0x41}, 0, "outside any command"},
        BadCase{"rgb_row_length", RGB, text("\x1b" "CB\x1b[O") + Bytes{0xF1, 0}, 3, "row length"},
        BadCase{"rgb_row_before_length", RGB, RGB_ROW, 0, "before any page length"},
        BadCase{"rgb_row_below_page", RGB, text("\x1b" "C>") + times(521, RGB_ROW), 3 + 520 * 247, "below the page"},
        BadCase{"rgb_short_row", RGB, text("\x1b" "CB") + without_last(RGB_ROW), 3 + 246,
                "stream ends inside a row"},
        BadCase{"cmyk_row_digits", LARGE, text("\x1bI0217") + Bytes(217, 0), 0, "row of 217 bytes"},
        BadCase{"cmyk_row_code", LARGE, text("\x1bIZ216"), 2, "unknown row code"},
        BadCase{"cmyk_small_command_in_large", LARGE, text("\x1bL11"), 1, "unknown command ESC"},
        BadCase{"cmyk_control_sequence", LARGE, Bytes{0x9B} + text("<7h"), 0, "unknown control sequence"},
        BadCase{"cmyk_small_row_below_page", SMALL, text("\x1b" "A\x1b" "A\x1bI0108") + Bytes(108, 0), 4,
                "row below the page"},
        BadCase{"cmyk_small_form_feed", SMALL, {0x0C}, 0, "form feed outside a cancelled sheet"},
        BadCase{"mono_size_without_start", MONO, Bytes{0x1B, 'v', 1, 0, 8, 0, 1, 0}, 0, "never started"},
        BadCase{"mono_scale", MONO, block(0, 8, 25) + Bytes{0x1B, 'v', 0x0E, 0, 2, 2}, 12 + 25,
                "does not make 100 rows"},
        BadCase{"mono_form_feed_in_block", MONO, block(0, 8, 25) + Bytes{0x0C}, 12 + 25, "not printed"},
        BadCase{"mono_no_copies", MONO, Bytes{0x1B, 'm', 0}, 2, "no copy"},
        BadCase{"mono_short_bitmap", MONO, without_last(block(0, 16, 50)), 111,
                "stream ends inside the bitmap of block 0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(BandDecoders, PagesOfWellFormedStreams) {
    // Two blocks at scale 4, a page made twice; a dot of the second block lands
    // 25 dots (100 units) further down.
    Bytes second = block(1, 8, 25);
    // Byte 12 is the first of the bitmap, and 0x80 its leftmost dot.
    second[12] = 0x80;
    const PrintedJob mono = MONO(Bytes{0x1B, 'm', 2} + block(0, 8, 25) + Bytes{0x1B, 'v', 0x0E, 0, 4, 4} + second +
                                 Bytes{0x1B, 'v', 0x0E, 1, 4, 4, 0x0C});
    ASSERT_EQ(mono.pages.size(), 2u);
    // Rows are keyed by position, and the blank first block leaves no entry: the first key is the
    // second block's top, 25 rows x 4 = 100.
    EXPECT_EQ(mono.pages[1].rows.begin()->first, 100);
    EXPECT_EQ(mono.pages[0].to_image(150, 150).at(0, 25), decoders::INK_K);

    // The small printer's page: its body's advances, then 29 more.
    const PrintedJob small = SMALL(text("\x1bI2108") + Bytes{0x80} + Bytes(107, 0) + times(2 + 29, text("\x1b" "A")) +
                                   text("\x1bI<108") + Bytes(108, 0xFF));
    // The 31 advances complete exactly one page; the row sent after them must not open a second
    // entry here but show up as unfinished.
    ASSERT_EQ(small.pages.size(), 1u);
    EXPECT_EQ(small.pages[0].rows.begin()->first, 2) << "head row 2";
    EXPECT_EQ(small.pages[0].rows.begin()->second[0], decoders::INK_K);
    EXPECT_FALSE(small.unfinished.empty()) << "a cyan row on the next page";
}

}  // namespace
