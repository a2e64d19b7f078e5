// Far string and memory routines. Copies run strictly forward, byte by byte.
#pragma once
#include <stdint.h>

#include "far_ptr.h"

uint16_t far_string_length(FarPtr<const char> text);
void far_string_copy(FarPtr<char> destination, FarPtr<const char> source);
void far_string_append(FarPtr<char> destination, FarPtr<const char> source);
void far_copy(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, uint16_t count);
void far_fill(FarPtr<uint8_t> destination, uint16_t value, uint16_t count);

// `words` copies of `word` (its low byte first) as one rep stosw: a two-byte
// pattern laid down whole. Inline, so an inner loop keeps its registers.
inline void far_fill_words(FarPtr<uint8_t> destination, uint16_t word, uint16_t words) {
    uint32_t di = destination.offset, cx = words;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[to], %%es\n\t"
        "rep stosw\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx)
        : [to] "r"(destination.segment), "a"(word)
        : "memory");
}
