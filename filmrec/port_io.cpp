#include "port_io.h"

#include "framework/far_ptr.h"

namespace {
constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
}  // namespace

uint32_t read_bios_ticks() {
    uint16_t low, high;
    load_fs(BIOS_DATA_SEGMENT);
    asm volatile(
        "pushfw\n\t"
        "cli\n\t"
        "movw %%fs:0x6C, %0\n\t"
        "movw %%fs:0x6E, %1\n\t"
        "popfw"
        : "=r"(low), "=r"(high)
        :
        : "memory");
    return (uint32_t)high << 16 | low;
}

uint32_t ticks_since(uint32_t start) {
    const uint32_t now = read_bios_ticks();
    // Covers one midnight: a start 10 ticks before the wrap and a count of 5 now give 15.
    return now >= start ? now - start : now + TICKS_PER_DAY - start;
}

bool wait_port_bits_after_miss(uint16_t port, uint8_t bits, uint32_t timeout) {
    const uint32_t start = read_bios_ticks();
    while ((port_in(port) & bits) != bits)
        if (ticks_since(start) > timeout) return false;
    return true;
}
