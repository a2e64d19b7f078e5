/*
 * Writes runs of dots into a row of packed bits without disturbing the dots beside them.
 * clip_byte_span turns dot limits into bytes and edge masks, and the store routines merge the two
 * edge bytes under those masks and overwrite the bytes between. They do no clipping themselves, so
 * a span must already fit its row.
 */
#include "masked_store.h"

#include "framework/far_memory.h"

namespace {
inline uint8_t merged(uint8_t old, uint8_t bits, uint8_t mask) { return (uint8_t)((old & ~mask) | (bits & mask)); }
}  // namespace

bool clip_byte_span(int16_t x_left, int16_t x_right, const ClipWindow& clip, uint16_t row_bytes, ByteSpan& span) {
    const int16_t row_last = (int16_t)(row_bytes * 8 - 1);
    if (x_left < clip.x_min) x_left = clip.x_min;
    if (x_left < 0) x_left = 0;
    if (x_right > clip.x_max) x_right = clip.x_max;
    if (x_right > row_last) x_right = row_last;
    if (x_right < x_left) return false;
    span.first_byte = (uint16_t)(x_left >> 3);
    span.middle_count = (uint16_t)((x_right >> 3) - (x_left >> 3));
    span.first_mask = (uint8_t)(0xFF >> (x_left & 7));
    // Dot 24 gives 0x80, its byte's first dot alone; dot 31 shifts by 8 and gives 0xFF, the whole
    // byte.
    span.last_mask = (uint8_t) ~(0xFF >> ((x_right & 7) + 1));
    return true;
}

void store_pattern_span(FarPtr<uint8_t> row, const ByteSpan& span, uint8_t even_pattern, uint8_t odd_pattern) {
    FsRef<uint8_t>* p = (row + span.first_byte).fs();
    const bool odd_first = (span.first_byte & 1) != 0;
    const uint8_t first = odd_first ? odd_pattern : even_pattern;
    // Handled apart because both masks fall on one byte and middle_count - 1 below would wrap to
    // 65535.
    if (span.middle_count == 0) {
        p[0] = merged(p[0], first, (uint8_t)(span.first_mask & span.last_mask));
        return;
    }
    const uint8_t second = odd_first ? even_pattern : odd_pattern;
    p[0] = merged(p[0], first, span.first_mask);
    // The whole bytes between as words of the two patterns, an odd one after them.
    const uint16_t whole = (uint16_t)(span.middle_count - 1);
    // The low byte of a word lies first in memory, so second lands next to the first byte.
    far_fill_words(row + (uint16_t)(span.first_byte + 1), (uint16_t)(second | first << 8), (uint16_t)(whole >> 1));
    // With middle_count 4 the word fills bytes 1 and 2, byte 3 takes second here and byte 4 ends
    // on first.
    if ((whole & 1) != 0) p[whole] = second;
    const uint16_t last = span.middle_count;
    p[last] = merged(p[last], (last & 1) ? second : first, span.last_mask);
}

void store_source_span(FarPtr<uint8_t> row, const ByteSpan& span, FarPtr<const uint8_t> source, uint8_t flip) {
    const GsRef<const uint8_t>* from = source.gs();
    FsRef<uint8_t>* p = (row + span.first_byte).fs();
    if (span.middle_count == 0) {
        p[0] = merged(p[0], (uint8_t)(from[0] ^ flip), (uint8_t)(span.first_mask & span.last_mask));
        return;
    }
    // Source bits are not shifted: the source's first byte must have its dots at the same bit
    // places as the row's.
    p[0] = merged(p[0], (uint8_t)(from[0] ^ flip), span.first_mask);
    for (uint16_t k = 1; k < span.middle_count; ++k) p[k] = (uint8_t)(from[k] ^ flip);
    const uint16_t last = span.middle_count;
    p[last] = merged(p[last], (uint8_t)(from[last] ^ flip), span.last_mask);
}

void store_image_row(uint16_t band_segment, const ImageRowState& state, uint16_t plane_offset,
                     FarPtr<const uint8_t> source, uint8_t flip) {
    if (!image_row_in_band(state)) return;
    // state.dest already points at the run's first byte, hence first_byte 0.
    const ByteSpan span = {0, state.middle_count, state.first_mask, state.last_mask};
    store_source_span({(uint16_t)(state.dest + plane_offset), band_segment}, span, source, flip);
}
