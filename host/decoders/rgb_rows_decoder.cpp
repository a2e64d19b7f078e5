// RGB row streams: set-up and page length once, then per page row a row command
// (length 242, five fixed bytes) with 79 bytes each of red, green and blue light,
// top row first; a form feed ends the page.
#include "host/decoders/band_printers.h"

namespace decoders {
namespace {
// 632 dots across, eight to a byte.
constexpr int ROW_BYTES = 79;
constexpr int ROW_LENGTH = 5 + 3 * ROW_BYTES;
}  // namespace

// The page's units per inch stay 0, so one unit is one dot. The page length carries over form
// feeds, while the row number starts again on each page.
PrintedJob decode_rgb_rows(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    PrintedJob job;
    PrintedPage page;
    int row = 0, page_rows = 0;
    while (!in.done()) {
        // Kept so that errors found after further reads still point at the start of the command.
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (b == 0x0C) {
            job.pages.push_back(page);
            page = {};
            row = 0;
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("a command");
        if (c == 'C') {
            const uint8_t length = in.next("the page length command");
            if (length == 'B') page_rows = 640;
            else if (length == '>') page_rows = 520;
            else in.fail_last("unknown page length");
            job.settings["page_rows"] = page_rows;
            continue;
        }
        if (c != '[') in.fail_last("unknown command ESC");
        const uint8_t k = in.next("a command");
        if (k == 'K') {
            // The explicit length keeps the zero bytes, at which a plain C string would end.
            expect_bytes(in, std::string("\x01\0\0", 3), "set-up ESC [K");
        } else if (k == '0') {
            expect_bytes(in, std::string("\x01\0\x03", 3), "set-up ESC [0");
        } else if (k == 'O') {
            if (in.next_word("the row length") != ROW_LENGTH) throw DecodeError(at, "row length is not 242");
            expect_bytes(in, std::string("\x80\x1F\x00\x64\x60", 5), "the row header");
            // One block holds the whole row: red from byte 0, green from 79, blue from 158.
            const uint8_t* p = in.take(3 * ROW_BYTES, "a row");
            if (page_rows == 0) throw DecodeError(at, "row before any page length");
            // With a page length of 520 the last accepted row is 519.
            if (row >= page_rows) throw DecodeError(at, "row " + std::to_string(row) + " below the page");
            for (int x = 0; x < ROW_BYTES * 8; ++x) {
                const int byte = x / 8, bit = 0x80 >> (x % 8);
                uint8_t ink = 0;
                // Light that is off becomes the complementary ink. For x = 10 the mask is 0x20 in
                // bytes 1, 80 and 159; with all three clear the dot gets C, M and Y together, not
                // K.
                if (!(p[byte] & bit)) ink |= INK_C;
                if (!(p[ROW_BYTES + byte] & bit)) ink |= INK_M;
                if (!(p[2 * ROW_BYTES + byte] & bit)) ink |= INK_Y;
                if (ink) page.put(x, row, ink);
            }
            // Counted even when no dot was inked, so a white row still moves the next one down.
            ++row;
        } else {
            in.fail_last("unknown command ESC [");
        }
    }
    job.unfinished = page;
    return job;
}

}  // namespace decoders
