// Block bitmap streams: set-up commands, a copies command, and per block a start,
// a size (dots across, rows), that many rows of bitmap bytes and a print command
// with its scale; blocks of a page follow each other down the paper.
#include <map>

#include "host/decoders/band_printers.h"

namespace decoders {
namespace {

// Height times scale has to come to this for each printed block.
constexpr int BLOCK_DEVICE_ROWS = 100;
constexpr int UNITS_PER_INCH = 600;

// A block goes from started to sized and is removed once printed; bitmap, width and height hold
// data only when sized is set.
struct Block {
    int width = 0, height = 0;
    std::vector<uint8_t> bitmap;
    bool started = false, sized = false;
};

struct MonoState {
    PrintedJob job;
    PrintedPage page;
    int copies = 1;
    int next_row = 0;  // device row where the next printed block starts
    std::map<int, Block> blocks;

    MonoState() { new_page(); }
    // Clears the page and returns to its top, but keeps the copies count and the blocks, which
    // therefore carry over a form feed.
    void new_page() {
        page = {};
        page.x_units_per_inch = page.y_units_per_inch = UNITS_PER_INCH;
        next_row = 0;
    }
    void print(const Block& b, int scale) {
        // Exact because the size command accepts only widths that are multiples of 8, so rows have
        // no padding. The top bit of a byte is its leftmost dot.
        const int row_bytes = b.width / 8;
        // Each set bit makes one dot at scaled coordinates, not a filled square: at scale 2,
        // column 5 of row 3 lands at x 10, six rows below next_row.
        for (int r = 0; r < b.height; ++r)
            for (int x = 0; x < b.width; ++x)
                if (b.bitmap[size_t(r * row_bytes + x / 8)] & (0x80 >> (x % 8)))
                    page.put(x * scale, next_row + r * scale, INK_K);
        next_row += b.height * scale;
    }
};

}  // namespace

PrintedJob decode_mono_blocks(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    MonoState s;
    while (!in.done()) {
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (b == 0x0C) {
            // A sized block must be printed before its page ends; one that was only started does
            // not matter.
            for (const auto& [n, block] : s.blocks)
                if (block.sized) throw DecodeError(at, "form feed with block " + std::to_string(n) + " not printed");
            // The page is repeated for each copy, and the count stays in force for later pages.
            for (int i = 0; i < s.copies; ++i) s.job.pages.push_back(s.page);
            s.new_page();
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("a command");
        switch (c) {
            case '@': s.blocks.clear(); break;  // unprinted blocks are dropped
            case 'o': expect_bytes(in, std::string(1, '\0'), "set-up ESC o"); break;
            case '}': expect_bytes(in, std::string(1, '\0'), "set-up ESC }"); break;
            // The explicit length is needed because the text starts with a zero byte, which would
            // otherwise end it.
            case 'q': expect_bytes(in, std::string("\0\x01", 2), "set-up ESC q"); break;
            case '$': expect_bytes(in, std::string("\0\0", 2), "set-up ESC $"); break;
            case '(': {
                const uint8_t* p = in.take(9, "the paper command");
                const std::string paper(reinterpret_cast<const char*>(p), 9);
                if (paper == std::string("\0\x4B\0\x4B\0\0\0\0\0", 9)) s.job.settings["paper_margins"] = 0;
                else if (paper == std::string("\0\x1E\0\x1E\0\x2D\0\x2D\0", 9)) s.job.settings["paper_margins"] = 1;
                else throw DecodeError(at, "unknown paper command");
                break;
            }
            case 'm': {
                const int copies = in.next("the copies command");
                if (copies == 0) in.fail_last("copies command for no copy");
                s.copies = copies;
                s.job.settings["copies"] = copies;
                break;
            }
            case 'v': {
                const uint8_t code = in.next("a block command");
                const int n = in.next("a block number");
                // An unknown number creates an empty block here with both flags off, so a size or
                // print command for it fails the checks below.
                Block& block = s.blocks[n];
                if (code == 0x00) {
                    // Starting a number again discards what it held, even a bitmap not yet
                    // printed.
                    block = {};
                    block.started = true;
                } else if (code == 0x01) {
                    if (!block.started) throw DecodeError(at, "size of block " + std::to_string(n) + " never started");
                    if (block.sized) throw DecodeError(at, "block " + std::to_string(n) + " sized twice");
                    block.width = in.next_word("the block size");
                    block.height = in.next_word("the block size");
                    if (block.width == 0 || block.width % 8 != 0 || block.height == 0)
                        throw DecodeError(at, "block size " + std::to_string(block.width) + " x " +
                                                  std::to_string(block.height) + " is no whole bitmap");
                    const size_t bytes = size_t(block.width / 8) * size_t(block.height);
                    const uint8_t* p = in.take(bytes, "the bitmap of block " + std::to_string(n));
                    // The bitmap is copied into the block, since printing comes with a later
                    // command.
                    block.bitmap.assign(p, p + bytes);
                    block.sized = true;
                } else if (code == 0x0E) {
                    const int sx = in.next("the block scale"), sy = in.next("the block scale");
                    if (!block.sized) throw DecodeError(at, "print of block " + std::to_string(n) + " never sized");
                    // A block 50 rows high needs scale 2 and one of 25 rows scale 4; with 30 rows
                    // no whole scale reaches 100, so it cannot be printed.
                    if (sx != sy || sx == 0 || block.height * sx != BLOCK_DEVICE_ROWS)
                        throw DecodeError(at, "block scale " + std::to_string(sx) + " x " + std::to_string(sy) +
                                                  " does not make 100 rows of " + std::to_string(block.height));
                    s.print(block, sx);
                    // Erasing frees the number for reuse and satisfies the checks at form feed and
                    // stream end. It has to come last, because it leaves the block reference
                    // dangling.
                    s.blocks.erase(n);
                } else {
                    in.fail_last("unknown block command");
                }
                break;
            }
            default: in.fail_last("unknown command ESC");
        }
    }
    // Whatever was printed since the last form feed is handed over apart from the finished pages,
    // and is not multiplied by the copies count.
    s.job.unfinished = s.page;
    for (const auto& [n, block] : s.blocks)
        if (block.sized) throw DecodeError(stream.size(), "stream ends with block " + std::to_string(n) + " not printed");
    return s.job;
}

}  // namespace decoders
