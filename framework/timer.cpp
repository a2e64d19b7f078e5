/*
 * Waits by polling the BIOS tick count and sounds the speaker for a number of ticks. wait_ticks
 * and beep each start a WaitClock, add the length to its first reading and poll until now()
 * reaches that sum. The tick and keyboard calls share interrupt_regs, so each must take its
 * results out before the next call.
 */
#include "timer.h"
#include "interrupts.h"

namespace {
constexpr uint32_t PIT_HZ = 1190000;

void speaker(bool on) {
    uint8_t v;
    asm volatile("inb $0x61, %0" : "=a"(v));
    // Only bits 0 and 1 change; the port's other bits are written back as read.
    v = on ? (uint8_t)(v | 3) : (uint8_t)(v & ~3);
    asm volatile("outb %0, $0x61" ::"a"(v));
}

void busy_wait_until(WaitClock& clock, uint32_t target, bool stop_on_key) {
    for (;;) {
        if (stop_on_key && key_waiting()) return;
        if (clock.now() >= target) return;
    }
}
}  // namespace

WaitClock WaitClock::start(uint32_t& first) {
    const TickReading r = read_ticks();
    WaitClock clock{r.count, r.midnight ? TICKS_PER_DAY : 0};
    first = r.count + clock.day_offset;
    return clock;
}

uint32_t WaitClock::now() {
    const TickReading r = read_ticks();
    // With a first reading of 0x1800A0 and a wait of 0x20 the target is 0x1800C0, which count 0x10
    // after midnight reaches once 0x1800B0 is added.
    if (r.midnight || r.count < last) day_offset = TICKS_PER_DAY;
    last = r.count;
    return r.count + day_offset;
}

TickReading read_ticks() {
    interrupt_regs.ax = 0;
    interrupt_1a();
    return {((uint32_t)interrupt_regs.cx << 16) | interrupt_regs.dx, (interrupt_regs.ax & 0xFF) != 0};
}

bool key_waiting() {
    interrupt_regs.ax = 0x0100;
    interrupt_16();
    return (interrupt_regs.flags & ZERO_FLAG) == 0;
}

void wait_ticks(uint16_t ticks, uint16_t stop_on_key) {
    uint32_t first;
    WaitClock clock = WaitClock::start(first);
    busy_wait_until(clock, first + ticks, stop_on_key != 0);
}

void beep(uint16_t frequency, uint16_t duration) {
    uint32_t first;
    WaitClock clock = WaitClock::start(first);
    const uint32_t target = first + duration;
    speaker(true);
    asm volatile("outb %0, $0x43" ::"a"((uint8_t)0xB6));
    uint16_t divisor = 0x2870;
    // 440 Hz gives 1190000 / 440 = 2704, sent as 0x90 and then 0x0A.
    if (frequency != 0)  // below 19 Hz the quotient would not fit: take the lowest tone
        divisor = frequency < 19 ? 0xFFFF : (uint16_t)(PIT_HZ / frequency);
    asm volatile("outb %0, $0x42" ::"a"((uint8_t)(divisor & 0xFF)));
    asm volatile("outb %0, $0x42" ::"a"((uint8_t)(divisor >> 8)));
    busy_wait_until(clock, target, false);
    speaker(false);
}
