// Ordered dither patterns of the compact band printers. An entry holds one byte
// per pattern row (bit 7 the leftmost of 8 dots, 1 = a dot in the plane); entry 0
// sets every dot and the last entry none. Pattern rows follow the page row y (0 =
// the page's bottom row), never the row's place in the band, so a grey runs on
// unbroken across band boundaries.
#pragma once
#include <stdint.h>

extern const uint8_t DITHER_17[17 * 4];
extern const uint8_t DITHER_33[33 * 4];
extern const uint8_t DITHER_65[65 * 8];
extern const uint8_t UDK75_PATTERNS[16 * 4];

// How a value 0..255 picks an entry: (value + rounding) / divisor, unsigned, so
// every value maps into the table; the pattern row is y AND row_mask.
struct DitherRule {
    const uint8_t* table;
    uint8_t row_mask;
    uint8_t stride;  // bytes per entry
    uint8_t divisor;
    uint8_t rounding;
};

inline constexpr DitherRule DITHER_17_RULE = {DITHER_17, 3, 4, 16, 8};
inline constexpr DitherRule DITHER_33_RULE = {DITHER_33, 3, 4, 8, 4};
inline constexpr DitherRule DITHER_65_RULE = {DITHER_65, 7, 8, 4, 2};
inline constexpr DitherRule UDK75_RULE = {UDK75_PATTERNS, 3, 4, 16, 0};

inline uint16_t dither_entry(const DitherRule& rule, uint8_t value) {
    return (uint16_t)((uint16_t)(value + rule.rounding) / rule.divisor);
}

inline uint8_t dither_pattern(const DitherRule& rule, uint8_t value, int16_t y) {
    return rule.table[dither_entry(rule, value) * rule.stride + ((uint16_t)y & rule.row_mask)];
}
