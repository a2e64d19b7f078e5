// The CountedRun line coder, over any byte writer: the port operations use it
// with their kind's writer.
#pragma once
#include <stdint.h>

#include "framework/byte_runs.h"

// Runs of equal bytes as (count, value) from column 0, then 00 00: a run that
// starts at an even offset of the row holds at most 249 bytes, one at an odd
// offset 248 (the recorder's coder compares the row in byte pairs). Each pair
// goes out as it is found. The first `blank` bytes are known to be 0 (the band
// was scanned), so they are coded without being looked at again.
template <int16_t (*Write)(const uint8_t*, uint16_t, uint16_t)>
int16_t write_counted_runs(const uint8_t* row, uint16_t width, uint16_t blank, uint16_t base) {
    for (uint16_t start = 0; start < width;) {
        uint16_t limit = (start & 1) ? 248 : 249;
        if (limit > width - start) limit = (uint16_t)(width - start);
        uint8_t pair[2];
        if (start + limit <= blank) {
            pair[0] = (uint8_t)limit;
            pair[1] = 0;
        } else {
            const uint8_t value = row[start];
            // Bytes from start already known to equal value.
            const uint16_t known = start < blank ? (uint16_t)(blank - start) : 1;
            uint16_t count = known;
            if (count < limit && row[start + count] == value)
                count = (uint16_t)(count + far_run_length(FarPtr<const uint8_t>::near(row + start + count), value, (uint16_t)(limit - count)));
            pair[0] = (uint8_t)count;
            pair[1] = value;
        }
        if (Write(pair, 2, base) < 0) return -1;
        start = (uint16_t)(start + pair[0]);
    }
    static const uint8_t END[2] = {0, 0};
    return Write(END, 2, base);
}
