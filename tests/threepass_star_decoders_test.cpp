// The three-pass and star-command decoders stop at the first byte they cannot
// account for, naming its offset and what is wrong; well-formed streams decode
// to the dots they describe.
#include "band_printer_support.h"

namespace {
using decoders::DecodeError;

const Bytes DC1 = {0x11};
// The count goes low byte first, so skip(256) ends in 00 01.
Bytes skip(int t) { return Bytes{0x1B, '%', '3', uint8_t(t), uint8_t(t >> 8)}; }
// The line is 15 bytes long, so graphics data after it starts at offset 15, the offset several
// cases below expect. Four characters of six dots fill the row exactly: a fifth is past the
// window, and three leave it at 18 of 24.
const Bytes WINDOW = text("*gw1;0,0,24,1\r\n");  // one row of 24 dots: four characters

TEST(ThreepassStarDecoders, StopAtTheOffendingByte) {
    struct Case {
        const char* name;
        // star picks the decoder. word_skip is passed only to the three-pass one; with it false, a
        // skip whose high byte is not zero is an error.
        bool star, word_skip;
        Bytes stream;
        size_t offset;
        // Only a fragment of the message, so the rest of its wording can change freely.
        std::string what;
    } cases[] = {
        {"stray byte", false, false, DC1 + text("A"), 1, "byte outside any command"},
        {"dot size 4", false, false, DC1 + text("\x1bW4\x1bK"), 3, "dot size"},
        {"ESC W without ESC K", false, false, DC1 + text("\x1bW3\x1b" "5"), 5, "ESC K"},
        {"row without its line feed", false, false, DC1 + Bytes{0x1B, 'K', 1, 0, 0xFF, 0x1B}, 6, "line feed"},
        {"row past the stream's end", false, false, DC1 + Bytes{0x1B, 'K', 4, 0, 0xFF}, 6, "stream ends"},
        {"fourth pass", false, false, DC1 + text("\x1b%E\x1b%E\x1b%E"), 7, "after the cyan pass"},
        {"byte skip over 255", false, false, DC1 + skip(256), 1, "more than one byte"},
        {"DC1 inside a copy", false, false, DC1 + text("\n") + DC1, 2, "DC1 inside a copy"},
        {"unknown ESC %", false, true, DC1 + text("\x1b%X"), 3, "unknown command ESC %"},
        {"data before a window", true, false, text("?"), 0, "byte outside any command"},
        {"count with a leading zero", true, false, WINDOW + text("04?"), 15, "leading zero"},
        {"count of one", true, false, WINDOW + text("1?"), 15, "below 2"},
        {"count before a digit run's end", true, false, WINDOW + text("4\r"), 16, "not followed by graphics data"},
        {"data past the window", true, false, WINDOW + text("5?"), 15, "past the window"},
        {"page end before the window is full", true, false, WINDOW + text("3?\r\n\x0c"), 17, "18 of the window's 24"},
        {"unknown star command", true, false, text("*q"), 1, "unknown star command"},
        {"wrong set-up line", true, false, text("=UDX"), 3, "the job line"},
        {"command inside graphics data", true, false, WINDOW + text("*0"), 15, "inside graphics data"},
    };
    for (const Case& c : cases) {
        try {
            if (c.star) decoders::decode_star_commands(c.stream);
            else decoders::decode_threepass(c.stream, c.word_skip);
            // Reached only when the decoder returned normally, which would mean the malformed
            // stream was accepted.
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.offset, c.offset) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(ThreepassStarDecoders, WellFormedStreamsGiveTheirDots) {
    // Dot size 2 after a skip of 3: byte 0x80 is device dots 0..1 of rows 3..4;
    // a line feed moves one device row; magenta prints over yellow.
    const Bytes copy = skip(3) + Bytes{0x1B, 'W', '2', 0x1B, 'K', 1, 0, 0x80, '\n'} + text("\x1b%E") + skip(3) +
                       text("\n\n") + Bytes{0x1B, 'K', 1, 0, 0x40, '\n'} + text("\x1b%E\x1b" "5");
    // One DC1 opens the job and each copy closes with ESC 5, so two copies give two pages.
    const decoders::PrintedJob job = decoders::decode_threepass(DC1 + copy + copy, true);
    ASSERT_EQ(job.pages.size(), 2u);
    const decoders::PageImage page = job.pages[0].to_image(1, 1, 4, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t want = 0;
            if (x < 2 && (y == 3 || y == 4)) want |= decoders::INK_Y;
            // The second pass skips 3 rows and feeds 2 lines, which puts its byte on row 5. 0x40
            // inks dot 1 alone, so the dot size of 2 set in the yellow pass has not carried over;
            // if it had, the ink would be on dots 2 and 3.
            if (x == 1 && y == 5) want |= decoders::INK_M;
            EXPECT_EQ(page.at(x, y), want) << x << ", " << y;
        }
    // Six-bit characters with counts fill the window row by row, bit 7 leftmost.
    const decoders::PrintedJob star = decoders::decode_star_commands(
        text("=UDK=*\r\n*+X\r\n*+0Titan10iso-P\r\n*0\r\n*zc*gw4;75,3150,24,2\r\n_2?") + text("~3?@\r\n\x0c") +
        text("*gw1;0,0,24,1\r\n4?\x0c"));
    ASSERT_EQ(star.pages.size(), 2u);
    const decoders::PageImage p = star.pages[0].to_image(1, 1, 24, 2);
    for (int x = 0; x < 24; ++x) {
        // A character's value is its code less that of '?'. '_' gives 100000, dot 0; 2? leaves 12
        // dots blank; '~' gives six ones, dots 18 to 23. In the next row 3? leaves 18 blank and
        // '@' gives 000001, dot 23.
        EXPECT_EQ(p.at(x, 0) != 0, x == 0 || (x >= 18 && x < 24)) << x;
        EXPECT_EQ(p.at(x, 1) != 0, x == 23) << x;
    }
    // The second page ends in a bare form feed, without the CR LF before the first page's, and is
    // still listed among the pages.
    EXPECT_EQ(star.settings.at("abandoned_pages"), 1);
    // The setting holds the last window's value, not the first window's.
    EXPECT_EQ(star.settings.at("window_x"), 0);
}

}  // namespace
