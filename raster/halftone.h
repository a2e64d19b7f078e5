// The two halftones that turn a tone level (0 = full ink, 255 = none) into dots.
#pragma once
#include <stdint.h>

// 17 levels x 8 page rows; each cell gives the byte for even and for odd byte
// offsets within a plane.
extern const uint8_t DITHER_PATTERNS[17][8][2];
inline constexpr uint16_t RANDOM_SEED = 0x7265;
inline constexpr uint16_t RANDOM_INCREMENT = 0x9248;
extern uint16_t random_state;

struct PatternCell {
    uint8_t even, odd;
};
PatternCell ordered_pattern(int16_t y, uint8_t level);
void set_random_density(uint8_t level);
uint8_t random_pattern_byte();
