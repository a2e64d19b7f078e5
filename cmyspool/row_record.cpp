#include "row_record.h"

#include "framework/byte_runs.h"
#include "framework/far_memory.h"

namespace {
constexpr uint8_t BLANK_ROW_BYTE = 0x0A;
constexpr uint8_t ROW_LEFT_PAD_BYTES = 8;
constexpr uint8_t MOST_RUN_COUNT = 255;
}  // namespace

// The pairs are written as they are counted, and given up for the raw form as
// soon as there are more of them than it has bytes.
uint16_t code_plane_row(const uint8_t* row, uint16_t bytes, RowMargin margin, uint8_t* out) {
    const FarPtr<const uint8_t> from = FarPtr<const uint8_t>::near(row);
    const uint16_t n = far_used_length(from, bytes);
    if (n == 0) {
        out[0] = BLANK_ROW_BYTE;
        return 1;
    }
    const uint16_t pad = margin == RowMargin::left_pad ? ROW_LEFT_PAD_BYTES : 0;
    const uint16_t coded = (uint16_t)(n + pad);
    const uint16_t most_pairs = (uint16_t)(coded / 2);
    uint16_t pairs = 0, start = 0;
    uint8_t* pair = out + 4;
    if (pad != 0) {
        // The margin's zeros open the first pair; the row's own leading zeros join it.
        start = far_run_length(from, 0, (uint16_t)(n < MOST_RUN_COUNT + 1 - pad ? n : MOST_RUN_COUNT + 1 - pad));
        pair[0] = (uint8_t)(pad + start - 1);
        pair[1] = 0;
        pairs = 1;
    }
    if (start < n)
        pairs = (uint16_t)(pairs + code_run_pairs(from + start, (uint16_t)(n - start), FarPtr<uint8_t>::near(pair + 2 * pairs),
                                                  (uint16_t)(most_pairs - pairs)));
    out[0] = 0x1B;
    if (pairs <= most_pairs) {
        out[1] = 0x4C;  // "\x1bL"
        out[2] = 0;
        out[3] = (uint8_t)pairs;
        return (uint16_t)(4 + 2 * pairs);
    }
    out[1] = 0x4B;  // "\x1bK"
    out[2] = (uint8_t)(coded >> 8);
    out[3] = (uint8_t)coded;
    uint8_t* data = out + 4;
    for (uint16_t i = 0; i < pad; ++i) *data++ = 0;
    far_copy(from, FarPtr<uint8_t>::near(data), n);
    return (uint16_t)(4 + coded);
}

