// CMYK row command streams: "\x1bI", a row code (ink and head row 0..3), three
// digits and that many data bytes; "\x1bA" moves the 4-row head one position
// down. The large printer ends a page with a form feed, the small one with 29
// advances after its page body. CAN cancels the sheet in progress.
#include <string>

#include "host/decoders/band_printers.h"

namespace decoders {
namespace {

constexpr int HEAD_ROWS = 4;
constexpr int PAGE_END_ADVANCES = 29;
// By row code base '0', '4', '8', '<': black, magenta, yellow, cyan.
constexpr uint8_t INK_OF_CODE[4] = {INK_K, INK_M, INK_Y, INK_C};

struct CmykState {
    bool small;
    // Read only when small is set; the large printer's entry point passes 0.
    int page_advances;  // small printer: advances of a page body
    PrintedJob job;
    PrintedPage page;
    // Head position in steps of four dot rows since the page began.
    int advances = 0;
    bool cancelled = false;

    // Both kinds of page end come through here. A cancelled sheet is dropped instead of stored,
    // and the state is reset either way so that the next page starts at row 0.
    void end_page() {
        if (!cancelled) job.pages.push_back(page);
        page = {};
        advances = 0;
        cancelled = false;
    }
};

// Reads exactly count decimal digits, most significant first: "216" goes 2, 21, 216. A shorter
// number needs leading zeros, because anything but a digit fails.
int digits(StreamReader& in, int count, const std::string& what) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = in.next(what);
        if (c < '0' || c > '9') in.fail_last("not a digit in " + what);
        value = value * 10 + (c - '0');
    }
    return value;
}

void row_command(StreamReader& in, CmykState& s, size_t at) {
    const uint8_t code = in.next("a row command");
    // The 16 codes '0' to '?' are four inks times four head rows; this check keeps the INK_OF_CODE
    // index below within 0..3.
    if (code < '0' || code > '?') in.fail_last("unknown row code");
    const int row_bytes = digits(in, 3, "a row command");
    const bool known = s.small ? (row_bytes == 108 || row_bytes == 126) : (row_bytes == 216 || row_bytes == 266);
    if (!known) throw DecodeError(at, "row of " + std::to_string(row_bytes) + " bytes");
    const uint8_t* p = in.take(size_t(row_bytes), "a row");
    // After the page body the head only advances towards the page end, so a row there is an error.
    // With page_advances 100 the last row allowed is 99 * 4 + 3 = 399.
    if (s.small && s.advances >= s.page_advances) throw DecodeError(at, "row below the page");
    // Code '6' is 6: 6 / 4 = 1 picks magenta and 6 % 4 = 2 the head row, so after 10 advances it
    // prints at y 42.
    const int y = s.advances * HEAD_ROWS + (code - '0') % HEAD_ROWS;
    const uint8_t ink = INK_OF_CODE[(code - '0') / HEAD_ROWS];
    // The top bit of the first byte is the leftmost dot: x 10 is byte 1, mask 0x20.
    for (int x = 0; x < row_bytes * 8; ++x)
        if (p[x / 8] & (0x80 >> (x % 8))) s.page.put(x, y, ink);
}

PrintedJob decode_cmyk(const std::vector<uint8_t>& stream, bool small, int page_advances) {
    StreamReader in(stream);
    CmykState s{small, page_advances};
    while (!in.done()) {
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (b == 0x0C) {
            // A small page ends by its count of advances, so a form feed is accepted only to close
            // a sheet that CAN has cancelled.
            if (s.small && !s.cancelled) throw DecodeError(at, "form feed outside a cancelled sheet");
            s.end_page();
            continue;
        }
        if (b == 0x18) {
            // advances is kept: the sheet still runs on to its normal end, and end_page then
            // discards whatever rows followed.
            s.page = {};
            s.cancelled = true;
            continue;
        }
        if (b == 0x9B && !small) {  // "<" mode number, then h (set) or l (reset)
            expect_bytes(in, "<", "a control sequence");
            int mode = 0;
            uint8_t k = in.next("a control sequence");
            for (; k >= '0' && k <= '9'; k = in.next("a control sequence")) mode = mode * 10 + (k - '0');
            if ((mode != 5 && mode != 10) || (k != 'h' && k != 'l')) throw DecodeError(at, "unknown control sequence");
            s.job.settings["mode" + std::to_string(mode)] = k == 'h';
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("a command");
        if (c == 'I') {
            row_command(in, s, at);
        } else if (c == 'A') {
            ++s.advances;
            // With page_advances 100 the page ends on advance 129, cancelled or not.
            if (s.small && s.advances == s.page_advances + PAGE_END_ADVANCES) s.end_page();
        } else if (c == '#') {
            const uint8_t k = in.next("ESC #");
            if (k == '$') expect_bytes(in, "1", "ESC #$");
            else if (k == ')' && !small) expect_bytes(in, "1", "ESC #)");
            else if (k == '*' && !small) expect_bytes(in, "0", "ESC #*");
            else in.fail_last("unknown command ESC #");
        } else if (c == 'W') {
            expect_bytes(in, small ? "10" : "11", "ESC W");
        } else if (c == 'c' && !small) {
        } else if (c == '4' && small) {
        } else if (c == 'L' && small) {
            expect_bytes(in, "11", "ESC L");
        } else if (c == 'D' && !small) {
            s.job.settings["d_setting"] = digits(in, 6, "ESC D");
        } else if (c == 'M' && !small) {
            s.job.settings["page_length"] = digits(in, 4, "ESC M");
        } else {
            in.fail_last("unknown command ESC");
        }
    }
    // Dots placed since the last page end are handed over apart from the finished pages.
    s.job.unfinished = s.page;
    return s.job;
}

}  // namespace

PrintedJob decode_cmyk_large(const std::vector<uint8_t>& stream) { return decode_cmyk(stream, false, 0); }
PrintedJob decode_cmyk_small(const std::vector<uint8_t>& stream, int page_advances) {
    return decode_cmyk(stream, true, page_advances);
}

}  // namespace decoders
