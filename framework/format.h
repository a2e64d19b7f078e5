// The printf-style formatter every numbered device command is built with.
//
// Arguments are 16-bit words exactly as a caller of the original routine pushed
// them: one word for %d %i %u %x %h %b %c, two for %D %I %X %l (low word first)
// and for %s %p (a far pointer, offset first), four for %f. The typed entries pack
// their arguments into such words: int16_t, uint16_t, int, unsigned and char are
// one word; FormatLong (see `format_long`) is two; FarPtr<T> and a near
// `const char*` are two (offset, segment). int32_t is `int` here, so 32-bit
// values must go through format_long.
#pragma once
#include <stdint.h>

#include "far_ptr.h"

using OutputSink = void (*)(uint16_t character);
extern OutputSink output_sink;        // where format_output sends each character
extern FarPtr<uint8_t> buffer_cursor;  // where buffer_put_char stores the next one

void buffer_put_char(uint16_t character);
void emit_hex_byte(uint16_t value);
void emit_hex_word(uint16_t value);

// The float hook every module links: "NO8087" with decimal position 2.
FarPtr<const char> float_digits_stub(FarPtr<const uint8_t> value, uint16_t precision,
                                     FarPtr<int16_t> decimal_position, FarPtr<int16_t> negative);

// va_list-style entries: the format and a far pointer to the argument words.
void format_output_words(FarPtr<const char> format, FarPtr<const uint16_t> args);
void format_to_buffer_words(FarPtr<char> destination, FarPtr<const char> format, FarPtr<const uint16_t> args);

struct FormatLong {
    uint32_t value;
};
inline FormatLong format_long(uint32_t v) { return {v}; }

namespace format_detail {
inline constexpr int MAX_WORDS = 24;
struct Words {
    uint16_t w[MAX_WORDS];
    int n = 0;
    void put(uint16_t v) { w[n++] = v; }
    void add(int16_t v) { put((uint16_t)v); }
    void add(uint16_t v) { put(v); }
    void add(int v) { put((uint16_t)v); }
    void add(unsigned v) { put((uint16_t)v); }
    void add(char v) { put((uint16_t)(uint8_t)v); }
    void add(uint8_t v) { put(v); }
    void add(FormatLong v) {
        put((uint16_t)v.value);
        put((uint16_t)(v.value >> 16));
    }
    template <class T> void add(FarPtr<T> p) {
        put(p.offset);
        put(p.segment);
    }
    void add(const char* near_text) { add(FarPtr<const char>::near((const char*)near_text)); }
};
template <class T> inline constexpr int word_count = 1;
template <> inline constexpr int word_count<FormatLong> = 2;
template <class T> inline constexpr int word_count<FarPtr<T>> = 2;
template <> inline constexpr int word_count<const char*> = 2;
template <> inline constexpr int word_count<char*> = 2;
}  // namespace format_detail

template <class... A> void format_output(FarPtr<const char> format, A... args) {
    static_assert((0 + ... + format_detail::word_count<A>) <= format_detail::MAX_WORDS, "too many format words");
    format_detail::Words words;
    (words.add(args), ...);
    format_output_words(format, FarPtr<const uint16_t>::near(words.w));
}

// Writes the text and a terminating zero to destination; sets output_sink to
// buffer_put_char and leaves it so. Not re-entrant.
template <class... A> void format_to_buffer(FarPtr<char> destination, FarPtr<const char> format, A... args) {
    static_assert((0 + ... + format_detail::word_count<A>) <= format_detail::MAX_WORDS, "too many format words");
    format_detail::Words words;
    (words.add(args), ...);
    format_to_buffer_words(destination, format, FarPtr<const uint16_t>::near(words.w));
}
