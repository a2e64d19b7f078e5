#include "far_memory.h"

uint16_t far_string_length(FarPtr<const char> text) {
    const FsRef<const char>* s = text.fs();
    uint16_t n = 0;
    while (n != 0xFFFF && s[n] != 0) ++n;
    return n;
}

void far_string_copy(FarPtr<char> destination, FarPtr<const char> source) {
    const FsRef<const char>* from = source.fs();
    GsRef<char>* to = destination.gs();
    for (uint16_t i = 0;; ++i) {
        const char c = from[i];
        to[i] = c;
        if (c == 0) return;
    }
}

void far_string_append(FarPtr<char> destination, FarPtr<const char> source) {
    far_string_copy(destination + far_string_length(destination), source);
}

// rep movsb with the direction flag clear (every slot entry clears it): one byte
// at a time from the lowest address, so an overlapping copy one byte up repeats
// the first byte, as callers that fill with it expect.
void far_copy(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, uint16_t count) {
    // The string instruction addresses through SI, DI and CX (16-bit addressing),
    // so offsets wrap inside their segments; the 32-bit variables only hold them.
    uint32_t si = source.offset, di = destination.offset, cx = count;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %[from], %%ds\n\t"
        "movw %[to], %%es\n\t"
        "rep movsb\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : [from] "r"(source.segment), [to] "r"(destination.segment)
        : "memory");
}

// Dwords for count / 4, then the odd bytes: exactly count bytes.
void far_fill(FarPtr<uint8_t> destination, uint16_t value, uint16_t count) {
    const uint32_t quad = (value & 0xFF) * 0x01010101u;
    uint32_t di = destination.offset, cx = (uint32_t)(count >> 2);
    asm volatile(
        "pushw %%es\n\t"
        "movw %[to], %%es\n\t"
        "rep stosl\n\t"
        "movw %[odd], %%cx\n\t"
        "andw $3, %%cx\n\t"
        "rep stosb\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx)
        : [to] "r"(destination.segment), "a"(quad), [odd] "r"(count)
        : "memory", "cc");
}
