// Three-pass colour streams: DC1 starts a job; each copy is printed in three
// passes over the same sheet, yellow, magenta, cyan, each from the top of the
// form: a vertical skip ESC % 3, then per page row a row command (ESC W d ESC K
// n, or ESC K n at the smallest dot size, then n bytes and a line feed) or single
// line feeds. ESC % E ends the yellow and the magenta pass, ESC 5 the copy.
// Positions are device dots: a row command's dots are d x d device dots, and the
// row with its line feed moves the paper d device rows; a lone line feed one.
#include "host/decoders/band_printers.h"

namespace decoders {
namespace {
const uint8_t PASS_INKS[3] = {INK_Y, INK_M, INK_C};
}  // namespace

PrintedJob decode_threepass(const std::vector<uint8_t>& stream, bool word_skip) {
    StreamReader in(stream);
    PrintedJob job;
    PrintedPage page;
    int pass = 0, y = 0;
    bool copy_started = false;
    auto row_command = [&](size_t at, int dot) {
        const uint16_t n = in.next_word("the row length");
        if (n == 0) throw DecodeError(at, "row command without data");
        const uint8_t* data = in.take(n, "a row");
        if (in.next("the row's line feed") != '\n') in.fail_last("row not ended by a line feed");
        for (int j = 0; j < n; ++j)
            for (int bit = 0; bit < 8; ++bit) {
                if (!(data[j] & (0x80 >> bit))) continue;
                const int x = (8 * j + bit) * dot;
                for (int dy = 0; dy < dot; ++dy)
                    for (int dx = 0; dx < dot; ++dx) page.put(x + dx, y + dy, PASS_INKS[pass]);
            }
        y += dot;
        copy_started = true;
    };
    while (!in.done()) {
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (b == 0x11) {
            if (copy_started) throw DecodeError(at, "DC1 inside a copy");
            ++job.settings["jobs"];
            continue;
        }
        if (b == '\n') {
            ++y;
            copy_started = true;
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("an escape sequence");
        if (c == '%') {
            const uint8_t k = in.next("ESC %");
            if (k == 'E') {
                if (pass == 2) throw DecodeError(at, "ESC %E after the cyan pass");
                ++pass;
                y = 0;
            } else if (k == '3') {
                const uint16_t t = in.next_word("the vertical skip");
                if (!word_skip && t > 255) throw DecodeError(at, "vertical skip of more than one byte");
                y += t;
                copy_started = true;
            } else {
                in.fail_last("unknown command ESC %");
            }
        } else if (c == 'W') {
            const uint8_t d = in.next("the dot size");
            if (d != '2' && d != '3') in.fail_last("dot size other than 2 or 3");
            if (in.next("a row command") != 0x1B) in.fail_last("ESC W not followed by ESC K");
            if (in.next("a row command") != 'K') in.fail_last("ESC W not followed by ESC K");
            row_command(at, d - '0');
        } else if (c == 'K') {
            row_command(at, 1);
        } else if (c == '5') {
            job.pages.push_back(page);
            job.settings["last_copy_passes"] = pass + 1;
            page = {};
            pass = 0;
            y = 0;
            copy_started = false;
        } else {
            in.fail_last("unknown command ESC");
        }
    }
    job.unfinished = page;
    return job;
}

}  // namespace decoders
