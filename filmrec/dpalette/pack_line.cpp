// The packed row: literal runs (control c, then c + 1 bytes) and repeat runs
// (control c, 2..128 equal bytes as one byte) of at most 128 bytes each. A
// literal run grows until two equal bytes in a row start a repeat run; every
// run closed at 128 bytes or at the row's end is followed by a literal run
// that opens on its own byte, compared with nothing before it.
#include "framework/byte_runs.h"
#include "framework/far_memory.h"
#include "palette_driver.h"

namespace {
uint16_t shorter(uint16_t a, uint16_t b) { return a < b ? a : b; }
}  // namespace

uint16_t pack_line(const uint8_t* row, uint16_t width, uint16_t blank, uint8_t* output) {
    uint16_t n = 0;
    auto write_literal = [&](uint16_t start, uint16_t count) {
        output[n++] = (uint8_t)(count - 1);
        far_copy(FarPtr<const uint8_t>::near(row + start), FarPtr<uint8_t>::near(output + n), count);
        n = (uint16_t)(n + count);
    };
    for (uint16_t start = 0; start < width;) {
        if (start + PACK_MAX_RUN <= blank) {
            // Known zeros: whole repeat runs (FF 00) laid down as one string store.
            const uint16_t runs = (uint16_t)((blank - start) / PACK_MAX_RUN);
            far_fill_words(FarPtr<uint8_t>::near(output + n), 0x00FF, runs);
            n = (uint16_t)(n + 2 * runs);
            start = (uint16_t)(start + runs * PACK_MAX_RUN);
            continue;
        }
        const uint16_t literal_end = shorter((uint16_t)(start + PACK_MAX_RUN), width);
        uint16_t j = (uint16_t)(start + 1);
        while (j < literal_end && row[j] != row[j - 1]) ++j;
        if (j == literal_end) {
            write_literal(start, (uint16_t)(j - start));
            start = j;
            continue;
        }
        // Bytes j - 1 and j are equal: the byte before them ends the literal run.
        if (j - 1 > start) write_literal(start, (uint16_t)(j - 1 - start));
        const uint16_t repeat_start = (uint16_t)(j - 1), repeat_end = shorter((uint16_t)(repeat_start + PACK_MAX_RUN), width);
        const uint8_t value = row[repeat_start];
        uint16_t end = (uint16_t)(j + 1);
        if (end < blank) end = shorter(blank, repeat_end);  // known zeros, and so is value
        if (end < repeat_end) end = (uint16_t)(end + far_run_length(FarPtr<const uint8_t>::near(row + end), value, (uint16_t)(repeat_end - end)));
        output[n++] = (uint8_t)(end - repeat_start + 127);
        output[n++] = value;
        start = end;
    }
    return n;
}
