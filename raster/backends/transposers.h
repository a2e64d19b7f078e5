// Print-head column transposers: turn a strip of band rows (eight dots a byte,
// bit 7 leftmost) into the column bytes a dot-matrix head prints, one column per
// dot x. Each returns the number of column bytes up to and including the last
// non-zero one (0 for a blank strip or last_column_byte < 0, in which case the
// destination is not touched).
//
// source: the strip's first row in one plane; stride: bytes from one row read to
// the next; last_column_byte: the highest byte column to read (right_extent).
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

// 8 rows, one byte per column, row 0 in bit 7.
int16_t transpose_8(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride);
// 24 rows, three bytes per column, row r in byte r / 8, bit 7 - r mod 8.
int16_t transpose_24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                     uint16_t stride);
// 24 rows, four six-bit bytes per column, row r in byte r / 6, bit 5 - r mod 6.
int16_t transpose_sixbit24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                           uint16_t stride);
// 7 rows, one byte per column, row 0 in bit 0; bit 7 stays 0.
int16_t transpose_7(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride);
