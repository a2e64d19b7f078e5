// One IN or OUT instruction on an I/O port, and the BIOS tick count as the
// recorders' time-outs read it.
#pragma once
#include <stdint.h>

inline uint8_t port_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port) : "memory");
    return v;
}
inline void port_out(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" ::"a"(value), "Nd"(port) : "memory"); }

// The count at 0040:006C, its two words read with interrupts off so the timer
// cannot tear it between them.
uint32_t read_bios_ticks();
// Ticks since start, also across midnight, when the count starts again at 0.
uint32_t ticks_since(uint32_t start);
// The wait below once a first poll, made by the caller, found the bits clear.
bool wait_port_bits_after_miss(uint16_t port, uint8_t bits, uint32_t timeout);
// Polls port until all of bits are set; false when more than timeout ticks
// passed first. The clock is only read once the first poll found them clear;
// inline, so that a port that is ready costs its caller only that one read.
[[gnu::always_inline]] inline bool wait_port_bits(uint16_t port, uint8_t bits, uint32_t timeout) {
    return (port_in(port) & bits) == bits || wait_port_bits_after_miss(port, bits, timeout);
}
