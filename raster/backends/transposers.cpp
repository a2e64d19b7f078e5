#include "raster/backends/transposers.h"

// Each group of up to eight strip rows is one 8 x 8 bit block per byte column,
// turned on its anti-diagonal in two 32-bit halves with three masked swaps: the
// block's row m (bit 7 = leftmost dot) becomes bit 7 - m of the eight column
// bytes, column 0 in the low byte of the low half. A block costs the same whether
// it holds dots or not, about one instruction per dot, and every column byte is
// written exactly once, so the column buffer needs no clearing first.
namespace {
// GROUPS column bytes per column; ROWS strip rows per byte (bits ROWS - 1 .. 0,
// top row highest), or top row in bit 0 when UPWARD.
template <uint8_t GROUPS, uint8_t ROWS, bool UPWARD>
int16_t transpose(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                  uint16_t stride) {
    if (last_column_byte < 0) return 0;
    constexpr uint16_t COLUMN_STEP = GROUPS;
    constexpr uint16_t BLOCK_BYTES = 8 * COLUMN_STEP;
    const uint16_t byte_columns = (uint16_t)(last_column_byte + 1);
    // Source through FS, columns through GS: the two may lie in different segments.
    FsRef<const uint8_t>* in = source.fs();
    GsRef<uint8_t>* out = destination.gs();
    int16_t last_dotted_block = -1;
    for (uint16_t k = 0; k < byte_columns; ++k) {
        FsRef<const uint8_t>* row = in + k;
        GsRef<uint8_t>* column = out + k * BLOCK_BYTES;
        bool dotted = false;
        for (uint8_t g = 0; g < GROUPS; ++g, ++column) {
            uint8_t block[8] = {};
#pragma unroll
            for (uint8_t r = 0; r < ROWS; ++r, row += stride) block[UPWARD ? 7 - r : 8 - ROWS + r] = *row;
            uint32_t lo = (uint32_t)block[0] | (uint32_t)block[1] << 8 | (uint32_t)block[2] << 16 |
                          (uint32_t)block[3] << 24;
            uint32_t hi = (uint32_t)block[4] | (uint32_t)block[5] << 8 | (uint32_t)block[6] << 16 |
                          (uint32_t)block[7] << 24;
            if ((lo | hi) != 0) {
                dotted = true;
                uint32_t t = (lo ^ (hi >> 4)) & 0x0F0F0F0Fu;
                lo ^= t;
                hi ^= t << 4;
                t = (lo ^ (lo >> 18)) & 0x00003333u;
                lo ^= t ^ (t << 18);
                t = (hi ^ (hi >> 18)) & 0x00003333u;
                hi ^= t ^ (t << 18);
                t = (lo ^ (lo >> 9)) & 0x00550055u;
                lo ^= t ^ (t << 9);
                t = (hi ^ (hi >> 9)) & 0x00550055u;
                hi ^= t ^ (t << 9);
            }
            if constexpr (COLUMN_STEP == 1) {
                auto* words = (GsRef<uint32_t>*)column;
                words[0] = lo;
                words[1] = hi;
            } else {
#pragma unroll
                for (uint8_t x = 0; x < 4; ++x, lo >>= 8) column[x * COLUMN_STEP] = (uint8_t)lo;
#pragma unroll
                for (uint8_t x = 4; x < 8; ++x, hi >>= 8) column[x * COLUMN_STEP] = (uint8_t)hi;
            }
        }
        if (dotted) last_dotted_block = (int16_t)k;
    }
    if (last_dotted_block < 0) return 0;
    const uint16_t first = (uint16_t)(last_dotted_block * BLOCK_BYTES);
    for (uint16_t i = (uint16_t)(first + BLOCK_BYTES); i > first; --i)
        if (out[i - 1] != 0) return (int16_t)i;
    return 0;
}
}  // namespace

int16_t transpose_8(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose<1, 8, false>(source, destination, last_column_byte, stride);
}

int16_t transpose_24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                     uint16_t stride) {
    return transpose<3, 8, false>(source, destination, last_column_byte, stride);
}

int16_t transpose_sixbit24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                           uint16_t stride) {
    return transpose<4, 6, false>(source, destination, last_column_byte, stride);
}

int16_t transpose_7(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose<1, 7, true>(source, destination, last_column_byte, stride);
}
