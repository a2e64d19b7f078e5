// The opaque masked store of the compact band printers: the dots of a run on one
// band row take new bits (a pattern, or source bytes in line with the row's bytes)
// and every other dot of the row keeps its own.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"

// The bytes a run of dots covers, from its first byte: the first byte's dots
// under first_mask, middle_count - 1 whole bytes, the last byte's dots under
// last_mask; with middle_count 0 one byte under both masks.
struct ByteSpan {
    uint16_t first_byte;
    uint16_t middle_count;
    uint8_t first_mask;
    uint8_t last_mask;
};

// The dots x_left..x_right of a row of row_bytes bytes, held to the clip window's
// x range and to the row (a page may publish an x_max past the row's last dot).
// False when no dot remains.
bool clip_byte_span(int16_t x_left, int16_t x_right, const ClipWindow& clip, uint16_t row_bytes, ByteSpan& span);

// Even row bytes take even_pattern and odd ones odd_pattern (the same byte twice
// for 8-dot patterns; the two halves of a 16-dot word otherwise).
void store_pattern_span(FarPtr<uint8_t> row, const ByteSpan& span, uint8_t even_pattern, uint8_t odd_pattern);
inline void store_pattern_span(FarPtr<uint8_t> row, const ByteSpan& span, uint8_t pattern) {
    store_pattern_span(row, span, pattern, pattern);
}

// Source byte k goes to the span's byte k, XORed with flip (0xFF turns the host's
// 1 = light into 1 = ink); middle_count + 1 source bytes are read.
void store_source_span(FarPtr<uint8_t> row, const ByteSpan& span, FarPtr<const uint8_t> source, uint8_t flip);

// One 1-bit image row at the place begin_image_rows worked out: plane_offset
// bytes past the state's destination in the band segment. Rows outside the band
// store nothing.
void store_image_row(uint16_t band_segment, const ImageRowState& state, uint16_t plane_offset,
                     FarPtr<const uint8_t> source, uint8_t flip);
