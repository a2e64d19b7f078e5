#include "bandprinters/mono/mono_halftone.h"

#include "bandprinters/dither_tables.h"

namespace {
bool second_set;
// Runs on across spans, bands, pages and jobs: never reset.
uint16_t generator_state;

uint16_t next_bit_number() {
    const uint16_t s = (uint16_t)(generator_state + 0x9248);
    generator_state = (uint16_t)((s >> 3) | (s << 13));
    return generator_state & 15;
}
}  // namespace

void select_pattern_set(uint16_t resolution) {
    if (resolution == 2) second_set = true;
}

uint16_t ordered_pattern_word(uint8_t v, int16_t y) {
    const uint16_t level = (uint16_t)((v + 8) >> 4);
    if (second_set) return MONO_PATTERN_SET_2.words[level][y & 7];
    const uint8_t b = DITHER_17[level * 4 + (y & 3)];
    return (uint16_t)(b | (b << 8));
}

uint16_t random_pattern_word(uint16_t k) {
    if (k == 0) return 0;
    if (k >= 15) return 0xFFFF;
    // Setting up to 8 bits, or clearing 16 - k from a full word, keeps the draws few.
    const bool setting = k <= 8;
    uint16_t word = setting ? 0 : 0xFFFF;
    for (uint16_t left = setting ? k : (uint16_t)(16 - k); left != 0;) {
        const uint16_t bit = (uint16_t)(1u << next_bit_number());
        if (((word & bit) != 0) == setting) continue;  // already as wanted: draw again
        word ^= bit;
        --left;
    }
    return word;
}
