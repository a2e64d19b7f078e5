// The record of one plane row in a colour spool file: 0x0A for a row without a
// dot; else "\x1bL", 0, k and k pairs (count, value: the value count + 1 times,
// greedy from the left, at most 256), or "\x1bK", the 16-bit length and the
// bytes as they are, whichever is shorter (the pairs when equal). Bytes after
// the last non-zero one are not coded; a left_pad row has 8 zero bytes in front.
#pragma once
#include <stdint.h>

enum class RowMargin : uint8_t { none, left_pad };

// Writes the row's record at out, which has room for its raw form (4 + 8 +
// bytes); returns its length.
uint16_t code_plane_row(const uint8_t* row, uint16_t bytes, RowMargin margin, uint8_t* out);
