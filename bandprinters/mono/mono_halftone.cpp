#include "bandprinters/mono/mono_halftone.h"

#include "bandprinters/dither_tables.h"

namespace {
bool second_set;
// Runs on across spans, bands, pages and jobs: never reset.
uint16_t generator_state;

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

namespace {
// Draws `count` words of k (1..14) black dots into `words`, in turn. Each draw
// advances the generator (add, rotate right by 3) and names bit state & 15: bts
// (or btr) sets (or clears) it and says in the carry whether it already was as
// wanted, when the draw does not count and is repeated.
void draw_words(uint16_t k, uint16_t* words, uint16_t count) {
    const bool setting = k <= 8;
    const uint16_t start = setting ? 0 : 0xFFFF, per_word = setting ? k : (uint16_t)(16 - k);
    uint32_t di = (uint16_t)(uintptr_t)words, cx = count;
    uint16_t state = generator_state, word, left;
#define DRAW_WORDS(BIT_OP, REDRAW)                                                              \
    asm("1:\n\t"                                                                               \
        "movw %[start], %[word]\n\t"                                                           \
        "movw %[per_word], %[left]\n"                                                           \
        "2:\n\t"                                                                               \
        "addw $0x9248, %[state]\n\t"                                                           \
        "rorw $3, %[state]\n\t" BIT_OP " %[state], %[word]\n\t" REDRAW " 2b\n\t"                \
        "decw %[left]\n\t"                                                                     \
        "jnz 2b\n\t"                                                                           \
        "movw %[word], (%%di)\n\t"                                                             \
        "addw $2, %%di\n\t"                                                                    \
        "decw %%cx\n\t"                                                                        \
        "jnz 1b"                                                                                \
        : [state] "+r"(state), [word] "=&r"(word), [left] "=&r"(left), "+D"(di), "+c"(cx)      \
        : [start] "rm"(start), [per_word] "rm"(per_word)                                        \
        : "cc", "memory")
    if (setting) DRAW_WORDS("btsw", "jc");
    else DRAW_WORDS("btrw", "jnc");
#undef DRAW_WORDS
    generator_state = state;
}
}  // namespace

uint16_t random_pattern_word(uint16_t k) {
    uint16_t word = k == 0 ? 0 : 0xFFFF;
    if (k != 0 && k < 15) draw_words(k, &word, 1);
    return word;
}

void random_pattern_words(uint16_t k, uint16_t* words, uint16_t count) {
    if (count == 0) return;
    if (k == 0 || k >= 15) {
        for (uint16_t i = 0; i < count; ++i) words[i] = k == 0 ? 0 : 0xFFFF;
        return;
    }
    draw_words(k, words, count);
}
