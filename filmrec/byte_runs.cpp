#include "byte_runs.h"

#include "framework/far_ptr.h"

uint16_t equal_run(const uint8_t* bytes, uint16_t count, uint8_t value) {
    uint16_t i = 0;
    if (count >= 4) {
        // DI and CX address the scan (16-bit addressing); the 32-bit variables only hold them.
        uint32_t di = near_offset(bytes), cx = count >> 2;
        bool all_equal;
        asm volatile(
            "pushw %%es\n\t"
            "pushw %%ds\n\t"
            "popw %%es\n\t"
            "repe scasl\n\t"
            "popw %%es"
            : "+D"(di), "+c"(cx), "=@ccz"(all_equal)
            : "a"((uint32_t)value * 0x01010101u)
            : "memory", "cc");
        // A mismatch lies in the doubleword just compared; the bytes before it count.
        i = all_equal ? (uint16_t)(count & ~3u) : (uint16_t)((uint16_t)di - 4 - near_offset(bytes));
    }
    while (i < count && bytes[i] == value) ++i;
    return i;
}
