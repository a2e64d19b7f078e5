// Star-command page streams: text lines set the printer up ("=UDK=*", "*+X",
// "*+0<font>", "*0", and "*zc" without a line end); "*gw m;x,y,w,h" opens a
// graphics window of w x h dots (each m printer units, placed at x, y); the
// window's dots follow as characters "?".."~" of six bits each (three bytes of
// rows to four characters, bit 7 of a byte the leftmost dot, 1 = black), a
// decimal count before a character repeating it. "\r\n\f" ends a page, a bare
// form feed an abandoned one. One unit per window dot, row 0 at the window top.
#include "host/decoders/band_printers.h"

namespace decoders {
namespace {
constexpr uint8_t FIRST_SIXBIT = 0x3F, LAST_SIXBIT = 0x7E;

struct Window {
    int width = 0, height = 0;
    long bits = 0;  // six-bit values taken so far, in bits
    bool open = false;
};

int decimal(StreamReader& in, uint8_t first, const std::string& what) {
    if (first < '0' || first > '9') in.fail_last(what + ": not a digit");
    long v = first - '0';
    while (!in.done() && in.peek() >= '0' && in.peek() <= '9') {
        v = v * 10 + (in.next(what) - '0');
        if (v > 1000000) in.fail_last(what + " too large");
    }
    return int(v);
}

void put_sixbit(PrintedPage& page, Window& w, size_t at, uint8_t value) {
    if (w.bits + 6 > long(w.width) * w.height) throw DecodeError(at, "graphics data past the window's last dot");
    for (int k = 0; k < 6; ++k) {
        const long dot = w.bits + k;
        if (value & (0x20 >> k)) page.put(int(dot % w.width), int(dot / w.width), INK_K);
    }
    w.bits += 6;
}
}  // namespace

PrintedJob decode_star_commands(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    PrintedJob job;
    PrintedPage page;
    Window window;
    auto line = [&](const std::string& rest, const std::string& what) { expect_bytes(in, rest, what); };
    while (!in.done()) {
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (b >= FIRST_SIXBIT && b <= LAST_SIXBIT && window.open) {
            put_sixbit(page, window, at, uint8_t(b - FIRST_SIXBIT));
            continue;
        }
        if (b >= '0' && b <= '9' && window.open) {
            if (b == '0') in.fail_last("count with a leading zero");
            const int count = decimal(in, b, "a repeat count");
            if (count < 2) throw DecodeError(at, "repeat count below 2");
            const uint8_t c = in.next("a repeated character");
            if (c < FIRST_SIXBIT || c > LAST_SIXBIT) in.fail_last("repeat count not followed by graphics data");
            for (int i = 0; i < count; ++i) put_sixbit(page, window, at, uint8_t(c - FIRST_SIXBIT));
            continue;
        }
        if (b == '\r' || b == 0x0C) {
            if (b == '\r') line("\n\x0c", "the page end");
            if (!window.open) throw DecodeError(at, "page end outside any graphics window");
            if (window.bits != long(window.width) * window.height)
                throw DecodeError(at, "page end with " + std::to_string(window.bits) + " of the window's " +
                                          std::to_string(long(window.width) * window.height) + " dots sent");
            if (b == 0x0C) ++job.settings["abandoned_pages"];
            job.pages.push_back(page);
            page = {};
            window = {};
            continue;
        }
        if (window.open) in.fail_last("byte inside graphics data");
        if (b == '=') {
            line("UDK=*\r\n", "the job line");
            continue;
        }
        if (b != '*') in.fail_last("byte outside any command");
        const uint8_t c = in.next("a star command");
        if (c == '+') {
            const uint8_t k = in.next("a star command");
            if (k == 'X') line("\r\n", "*+X");
            else if (k == '0') line("Titan10iso-P\r\n", "the font line");
            else in.fail_last("unknown command *+");
        } else if (c == '0') {
            line("\r\n", "*0");
        } else if (c == 'z') {
            line("c", "*zc");
            ++job.settings["zc"];
        } else if (c == 'g') {
            line("w", "*gw");
            const char* const FIELDS[] = {"the dot multiplier", "the x offset", "the y offset", "the width",
                                          "the height"};
            int v[5];
            for (int i = 0; i < 5; ++i) {
                v[i] = decimal(in, in.next(FIELDS[i]), FIELDS[i]);
                if (i < 4) line(i == 0 ? ";" : ",", FIELDS[i]);
            }
            line("\r\n", "the window command");
            if (v[3] == 0 || v[4] == 0 || (long(v[3]) * v[4]) % 24 != 0)
                throw DecodeError(at, "window size is not whole groups of three bytes");
            window = {v[3], v[4], 0, true};
            job.settings["multiplier"] = v[0];
            job.settings["window_x"] = v[1];
            job.settings["window_y"] = v[2];
            job.settings["window_width"] = v[3];
            job.settings["window_height"] = v[4];
        } else {
            in.fail_last("unknown star command");
        }
    }
    job.unfinished = page;
    return job;
}

}  // namespace decoders
