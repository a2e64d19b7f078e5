#include "raster/backends/transposers.h"

// Each group of up to eight strip rows is one 8 x 8 bit block per byte column,
// turned on its anti-diagonal in two 32-bit halves with three masked swaps: the
// block's row m (bit 7 = leftmost dot) becomes bit 7 - m of the eight column
// bytes, column 0 in the low byte of the low half. Every column byte is written
// exactly once, so the column buffer needs no clearing first.
//
// The loop over a group's byte columns is written out by hand: compiled, it
// spilled its pointers and cost twice as much. Registers: ESI the group's top
// row at the current byte column, ECX the stride, EBP three strides, EDI the
// column bytes; EAX the block's bytes 0-3, EDX bytes 4-7, EBX scratch. The
// stack holds the last source byte column with a dot (-1: none yet) and the end.
namespace {
// Rows 0-7 from ESI: (esi), (esi,ecx), (esi,ecx,2), (ebx) with EBX = ESI + 3
// strides, (esi,ecx,4), (ebx,ecx,2), (esi,ebp,2), (ebx,ecx,4).
#define ROW_3_BASE "leal (%%esi,%%ebp), %%ebx\n\t"

// block[r] = row r.
#define LOAD_8_ROWS                           \
    ROW_3_BASE                                \
    "movb %%fs:(%%ebx), %%ah\n\t"             \
    "movb %%fs:(%%esi,%%ecx,2), %%al\n\t"     \
    "shll $16, %%eax\n\t"                     \
    "movb %%fs:(%%esi,%%ecx), %%ah\n\t"       \
    "movb %%fs:(%%esi), %%al\n\t"             \
    "movb %%fs:(%%ebx,%%ecx,4), %%dh\n\t"     \
    "movb %%fs:(%%esi,%%ebp,2), %%dl\n\t"     \
    "shll $16, %%edx\n\t"                     \
    "movb %%fs:(%%ebx,%%ecx,2), %%dh\n\t"     \
    "movb %%fs:(%%esi,%%ecx,4), %%dl\n\t"

// block[2 + r] = row r; bytes 0 and 1 stay 0.
#define LOAD_6_ROWS                           \
    "movb %%fs:(%%esi,%%ecx), %%ah\n\t"       \
    "movb %%fs:(%%esi), %%al\n\t"             \
    "shll $16, %%eax\n\t"                     \
    ROW_3_BASE                                \
    "movb %%fs:(%%ebx,%%ecx,2), %%dh\n\t"     \
    "movb %%fs:(%%esi,%%ecx,4), %%dl\n\t"     \
    "shll $16, %%edx\n\t"                     \
    "movb %%fs:(%%ebx), %%dh\n\t"             \
    "movb %%fs:(%%esi,%%ecx,2), %%dl\n\t"

// block[7 - r] = row r; byte 0 stays 0.
#define LOAD_7_ROWS_UPWARD                    \
    ROW_3_BASE                                \
    "movb %%fs:(%%esi,%%ecx,4), %%ah\n\t"     \
    "movb %%fs:(%%ebx,%%ecx,2), %%al\n\t"     \
    "shll $16, %%eax\n\t"                     \
    "movb %%fs:(%%esi,%%ebp,2), %%ah\n\t"     \
    "movb %%fs:(%%esi), %%dh\n\t"             \
    "movb %%fs:(%%esi,%%ecx), %%dl\n\t"       \
    "shll $16, %%edx\n\t"                     \
    "movb %%fs:(%%esi,%%ecx,2), %%dh\n\t"     \
    "movb %%fs:(%%ebx), %%dl\n\t"

// t = (r ^ (r >> n)) & m; r ^= t ^ (t << n)
#define SWAP_WITHIN(r, n, m)        \
    "movl %%" r ", %%ebx\n\t"       \
    "shrl $" n ", %%ebx\n\t"        \
    "xorl %%" r ", %%ebx\n\t"       \
    "andl $" m ", %%ebx\n\t"        \
    "xorl %%ebx, %%" r "\n\t"       \
    "shll $" n ", %%ebx\n\t"        \
    "xorl %%ebx, %%" r "\n\t"

// A blank block is stored as it stands; a dotted one is noted and turned.
#define TURN_BLOCK                                                          \
    "movl %%eax, %%ebx\n\t"                                                 \
    "orl %%edx, %%ebx\n\t"                                                  \
    "jz 2f\n\t"                                                             \
    "movl %%esi, (%%esp)\n\t"                                               \
    "movl %%edx, %%ebx\n\t"                                                 \
    "shrl $4, %%ebx\n\t"                                                    \
    "xorl %%eax, %%ebx\n\t"                                                 \
    "andl $0x0F0F0F0F, %%ebx\n\t"                                           \
    "xorl %%ebx, %%eax\n\t"                                                 \
    "shll $4, %%ebx\n\t"                                                    \
    "xorl %%ebx, %%edx\n\t"                                                 \
    SWAP_WITHIN("eax", "18", "0x3333") SWAP_WITHIN("edx", "18", "0x3333")   \
    SWAP_WITHIN("eax", "9", "0x550055") SWAP_WITHIN("edx", "9", "0x550055") \
    "2:\n\t"

// One column byte a column: the two halves as they stand.
#define STORE_PACKED                  \
    "movl %%eax, %%gs:(%%edi)\n\t"    \
    "movl %%edx, %%gs:4(%%edi)\n\t"

// Several column bytes a column: column x's byte lies x * GROUPS bytes on.
#define STORE_SPREAD                          \
    "movb %%al, %%gs:(%%edi)\n\t"             \
    "movb %%ah, %%gs:%c[step1](%%edi)\n\t"    \
    "shrl $16, %%eax\n\t"                     \
    "movb %%al, %%gs:%c[step2](%%edi)\n\t"    \
    "movb %%ah, %%gs:%c[step3](%%edi)\n\t"    \
    "movb %%dl, %%gs:%c[step4](%%edi)\n\t"    \
    "movb %%dh, %%gs:%c[step5](%%edi)\n\t"    \
    "shrl $16, %%edx\n\t"                     \
    "movb %%dl, %%gs:%c[step6](%%edi)\n\t"    \
    "movb %%dh, %%gs:%c[step7](%%edi)\n\t"

#define BLOCK_LOOP(LOAD, STORE)               \
    "pushl %%ebp\n\t"                         \
    "pushl %%eax\n\t"                         \
    "pushl $-1\n\t"                           \
    "leal (%%ecx,%%ecx,2), %%ebp\n"           \
    "1:\n\t"                                  \
    LOAD TURN_BLOCK STORE                     \
    "incl %%esi\n\t"                          \
    "addl %[block], %%edi\n\t"                \
    "cmpl 4(%%esp), %%esi\n\t"                \
    "jb 1b\n\t"                               \
    "popl %%eax\n\t"                          \
    "popl %%ebx\n\t"                          \
    "popl %%ebp\n\t"

// Turns the blocks of one group from byte column `first` (FS offset) up to
// `end`, storing from `columns` (GS offset); returns the last source offset
// whose block held a dot, or 0xFFFFFFFF.
template <uint8_t GROUPS, uint8_t ROWS>
uint32_t turn_group(uint32_t first, uint32_t end, uint32_t columns, uint32_t stride) {
    uint32_t last = end;
#define OPERANDS                                                                                          \
    : "+S"(first), "+D"(columns), "+a"(last), "+c"(stride)                                             \
    : [block] "i"(8 * GROUPS), [step1] "i"(GROUPS), [step2] "i"(2 * GROUPS), [step3] "i"(3 * GROUPS),  \
      [step4] "i"(4 * GROUPS), [step5] "i"(5 * GROUPS), [step6] "i"(6 * GROUPS), [step7] "i"(7 * GROUPS) \
    : "ebx", "edx", "memory", "cc"
    if constexpr (ROWS == 8 && GROUPS == 1) asm volatile(BLOCK_LOOP(LOAD_8_ROWS, STORE_PACKED) OPERANDS);
    else if constexpr (ROWS == 8) asm volatile(BLOCK_LOOP(LOAD_8_ROWS, STORE_SPREAD) OPERANDS);
    else if constexpr (ROWS == 6) asm volatile(BLOCK_LOOP(LOAD_6_ROWS, STORE_SPREAD) OPERANDS);
    else asm volatile(BLOCK_LOOP(LOAD_7_ROWS_UPWARD, STORE_PACKED) OPERANDS);
#undef OPERANDS
    static_assert(ROWS == 8 || (ROWS == 6 && GROUPS > 1) || (ROWS == 7 && GROUPS == 1));
    return last;
}

template <uint8_t GROUPS, uint8_t ROWS>
int16_t transpose(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                  uint16_t stride) {
    if (last_column_byte < 0) return 0;
    constexpr uint16_t BLOCK_BYTES = 8 * GROUPS;
    const uint16_t byte_columns = (uint16_t)(last_column_byte + 1);
    // Source through FS, columns through GS: the two may lie in different segments.
    load_fs(source.segment);
    load_gs(destination.segment);
    int16_t last_dotted_block = -1;
    for (uint8_t g = 0; g < GROUPS; ++g) {
        const uint32_t first = (uint32_t)source.offset + (uint32_t)g * ROWS * stride;
        const uint32_t last = turn_group<GROUPS, ROWS>(first, first + byte_columns,
                                                               (uint32_t)destination.offset + g, stride);
        if (last != 0xFFFFFFFFu && (int16_t)(last - first) > last_dotted_block)
            last_dotted_block = (int16_t)(last - first);
    }
    if (last_dotted_block < 0) return 0;
    GsRef<uint8_t>* out = destination.gs();
    const uint16_t first = (uint16_t)(last_dotted_block * BLOCK_BYTES);
    for (uint16_t i = (uint16_t)(first + BLOCK_BYTES); i > first; --i)
        if (out[i - 1] != 0) return (int16_t)i;
    return 0;
}
}  // namespace

int16_t transpose_8(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose<1, 8>(source, destination, last_column_byte, stride);
}

int16_t transpose_24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                     uint16_t stride) {
    return transpose<3, 8>(source, destination, last_column_byte, stride);
}

int16_t transpose_sixbit24(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                           uint16_t stride) {
    return transpose<4, 6>(source, destination, last_column_byte, stride);
}

int16_t transpose_7(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, int16_t last_column_byte,
                    uint16_t stride) {
    return transpose<1, 7>(source, destination, last_column_byte, stride);
}
