// Halftone words of the block bitmap printer: 16 dots at a time, either an ordered
// pattern of the current set or a random word with a given number of black dots.
// A word is two bytes in band-buffer order (the first byte holds the left eight
// dots, bit 7 leftmost); as a 16-bit value its low byte is the first byte.
#pragma once
#include <stdint.h>

inline constexpr int MONO_PATTERN_LEVELS = 17;
inline constexpr int MONO_PATTERN_ROWS = 8;
// Set 1 is the 4-row ordered pattern DITHER_17, each byte doubled into a word
// and rows 4..7 repeating rows 0..3; set 2 is a table of its own.
struct MonoPatternSet {
    uint16_t words[MONO_PATTERN_LEVELS][MONO_PATTERN_ROWS];  // level, row
};
struct MonoLevels {
    uint8_t black_dots[256];  // by grey value
};

// The deliverable's second ordered set and its grey value -> black dot count table.
extern const MonoPatternSet MONO_PATTERN_SET_2;
extern const MonoLevels MONO_LEVELS;

// Resolution 2 makes set 2 current for good; 0 and 1 leave the set as it is.
void select_pattern_set(uint16_t resolution);
// The word of the current set for grey v on page row y.
uint16_t ordered_pattern_word(uint8_t v, int16_t y);
// A word with k (0..15) black dots; k 1..14 advance the generator.
uint16_t random_pattern_word(uint16_t k);
// `count` such words in turn into `words` (near), as many calls would draw them.
void random_pattern_words(uint16_t k, uint16_t* words, uint16_t count);
