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

// Follows the clock across midnight: once a reading says midnight passed (or
// reads lower than the last one, when another reader took the BIOS flag) later
// readings are taken a day on, so no wait or time-out lasts a day.
struct WaitClock {
    static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;  // the count restarts at 0 here
    uint32_t last;
    uint32_t day_offset = 0;
    // Takes the first reading, which `first` receives (adjusted).
    static WaitClock start(uint32_t& first);
    uint32_t now();
};
bool key_waiting();

void wait_ticks(uint16_t ticks, uint16_t stop_on_key);
void beep(uint16_t frequency, uint16_t duration);
