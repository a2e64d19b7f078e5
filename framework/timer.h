// BIOS tick waits and the PC speaker.
#pragma once
#include <stdint.h>

// The BIOS tick count (about 18.2 a second), and whether midnight passed since
// the last reading.
struct TickReading {
    uint32_t count;
    bool midnight;
};
TickReading read_ticks();
bool key_waiting();

void wait_ticks(uint16_t ticks, uint16_t stop_on_key);
void beep(uint16_t frequency, uint16_t duration);
