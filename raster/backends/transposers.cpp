#include "raster/backends/transposers.h"

#include "framework/far_memory.h"

namespace {
constexpr ColumnFormat make_format(uint8_t rows, uint8_t bytes_per_column, uint8_t rows_per_byte, uint8_t top_bit,
                                   bool top_row_low) {
    ColumnFormat f{rows, bytes_per_column, {}, {}};
    for (uint8_t r = 0; r < rows; ++r) {
        f.row_byte[r] = (uint8_t)(r / rows_per_byte);
        uint8_t bit = top_row_low ? (uint8_t)(r % rows_per_byte) : (uint8_t)(top_bit - r % rows_per_byte);
        f.row_mask[r] = (uint8_t)(1u << bit);
    }
    return f;
}

constexpr ColumnFormat FORMAT_8 = make_format(8, 1, 8, 7, false);
constexpr ColumnFormat FORMAT_24 = make_format(24, 3, 8, 7, false);
constexpr ColumnFormat FORMAT_SIXBIT_24 = make_format(24, 4, 6, 5, false);
constexpr ColumnFormat FORMAT_7 = make_format(7, 1, 7, 0, true);
}  // namespace

int16_t transpose_columns(const ColumnFormat& format, FarPtr<const uint8_t> source, FarPtr<uint8_t> destination,
                          int16_t last_column_byte, uint16_t stride) {
    if (last_column_byte < 0) return 0;
    const uint16_t byte_columns = (uint16_t)(last_column_byte + 1);
    const uint16_t column_step = format.bytes_per_column;
    const uint16_t total = (uint16_t)(byte_columns * 8 * column_step);
    far_fill(destination, 0, total);

    // Source through FS, columns through GS: the two may lie in different segments.
    FsRef<const uint8_t>* in = source.fs();
    GsRef<uint8_t>* out = destination.gs();
    for (uint16_t k = 0; k < byte_columns; ++k) {
        const uint16_t first_column = (uint16_t)(k * 8 * column_step);
        uint16_t row_offset = k;
        for (uint16_t r = 0; r < format.rows; ++r, row_offset = (uint16_t)(row_offset + stride)) {
            uint8_t dots = in[row_offset];
            if (dots == 0) continue;
            const uint8_t mask = format.row_mask[r];
            uint16_t at = (uint16_t)(first_column + format.row_byte[r]);
            for (uint8_t bit = 0x80; bit != 0; bit = (uint8_t)(bit >> 1), at = (uint16_t)(at + column_step))
                if (dots & bit) out[at] = (uint8_t)(out[at] | mask);
        }
    }
    for (uint16_t i = total; i > 0; --i)
        if (out[i - 1] != 0) return (int16_t)i;
    return 0;
}

int16_t transpose_8(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose_columns(FORMAT_8, source, destination, last_column_byte, stride);
}

int16_t transpose_24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                     uint16_t stride) {
    return transpose_columns(FORMAT_24, source, destination, last_column_byte, stride);
}

int16_t transpose_sixbit24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                           uint16_t stride) {
    return transpose_columns(FORMAT_SIXBIT_24, source, destination, last_column_byte, stride);
}

int16_t transpose_7(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose_columns(FORMAT_7, source, destination, last_column_byte, stride);
}
