/*
 * Expands a printf-style format into characters and sends them one by one through output_sink.
 * format_output_words walks the format, collects width and precision, and draws its arguments as
 * 16-bit words from a far pointer; the emit helpers then lay out each field.
 * format_to_buffer_words first aims the sink at memory and afterwards ends the text with a zero.
 * The sink and buffer_cursor are shared globals, so one run must finish before another that
 * changes them begins.
 */
#include "format.h"

OutputSink output_sink = buffer_put_char;
FarPtr<uint8_t> buffer_cursor;

namespace {
const char NO_COPROCESSOR[] = "NO8087";

void put(uint8_t c) { output_sink(c); }

// A zero or negative count writes nothing, so callers can pass width minus length even when the
// text overruns its field.
void put_repeated(uint8_t c, int16_t count) {
    for (int16_t i = 0; i < count; ++i) put(c);
}

char hex_digit(uint16_t nibble) { return (char)(nibble <= 9 ? '0' + nibble : 'A' + (nibble - 10)); }

// The argument words, taken one after another.
struct ArgumentWords {
    FarPtr<const uint16_t> at;
    uint16_t next() {
        uint16_t v = at.get();
        at = at + 1;
        return v;
    }
    // The low word lies first, so it is read in its own statement before the high one.
    uint32_t next_long() {
        uint16_t low = next();
        return ((uint32_t)next() << 16) | low;
    }
};

// Spaces up to the width, the sign, zeros up to the precision, the digits.
void emit_decimal(uint32_t magnitude, bool negative, int16_t width, int16_t precision) {
    // Ten digits hold the largest 32-bit value, 4294967295. They are gathered lowest first and
    // printed backwards, and the do loop gives zero its one digit.
    char digits[10];
    int16_t length = 0;
    do {
        digits[length++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // For -42 with width 6 and precision 4, shown is 4: one space, the sign, two zeros, then 42.
    const int16_t shown = length > precision ? length : precision;
    put_repeated(' ', (int16_t)(width - shown - (negative ? 1 : 0)));
    if (negative) put('-');
    put_repeated('0', (int16_t)(precision - length));
    while (length > 0) put(digits[--length]);
}

void emit_signed(int32_t value, int16_t width, int16_t precision) {
    const bool negative = value < 0;
    // Subtracting as unsigned also covers -2147483648, whose magnitude does not fit in int32_t.
    emit_decimal(negative ? 0u - (uint32_t)value : (uint32_t)value, negative, width, precision);
}

// Left-aligned: at most precision characters (all when 0), then spaces to width.
void emit_text(FarPtr<const char> text, int16_t width, uint16_t precision) {
    int16_t written = 0;
    for (uint16_t i = 0; precision == 0 || i < precision; ++i) {
        const char c = text.get(i);
        if (c == 0) break;
        put(c);
        ++written;
    }
    put_repeated(' ', (int16_t)(width - written));
}

// The digits arrive as text without a point, and decimal_position tells how many go before the
// separator. With NO8087 and position 2, width 8 and precision 2 give three spaces and NO.8087:
// the tail is printed to its end, not cut at the precision.
void emit_float(FarPtr<const uint8_t> value, int16_t width, int16_t precision, char separator) {
    int16_t decimal_position = 0, negative = 0;
    const FarPtr<const char> digits = float_digits_stub(value, (uint16_t)precision,
                                                        FarPtr<int16_t>::near(&decimal_position),
                                                        FarPtr<int16_t>::near(&negative));
    // The 2 stands for one leading digit and the separator; further integer digits are taken off
    // next.
    int16_t spaces = (int16_t)(width - (negative ? 1 : 0) - precision - 2);
    if (decimal_position > 0) spaces = (int16_t)(spaces - (decimal_position - 1));
    put_repeated(' ', spaces);
    if (negative) put('-');
    uint16_t i = 0;
    auto digit_run = [&](int16_t count) {
        for (int16_t k = 0; k < count; ++k) {
            const char c = digits.get(i);
            if (c == 0) return;
            put(c);
            ++i;
        }
    };
    auto rest = [&] {
        for (char c; (c = digits.get(i)) != 0; ++i) put(c);
    };
    if (decimal_position > 0) {
        digit_run(decimal_position);
    } else {
        put('0');
    }
    if (precision == 0) return;
    put(separator);
    if (decimal_position <= 0) {
        // Position -2 with precision 3 puts two zeros between the separator and the first digit.
        const int16_t behind = (int16_t)-decimal_position;
        put_repeated('0', behind < precision ? behind : precision);
    }
    rest();
}
}  // namespace

void buffer_put_char(uint16_t character) {
    buffer_cursor.set((uint8_t)character);
    // Only the offset moves, so it wraps from 0xFFFF to 0 within the same segment.
    buffer_cursor.offset = (uint16_t)(buffer_cursor.offset + 1);
}

void emit_hex_byte(uint16_t value) {
    put(hex_digit((value >> 4) & 0xF));
    put(hex_digit(value & 0xF));
}

void emit_hex_word(uint16_t value) {
    emit_hex_byte(value >> 8);
    emit_hex_byte(value);
}

FarPtr<const char> float_digits_stub(FarPtr<const uint8_t>, uint16_t, FarPtr<int16_t> decimal_position,
                                     FarPtr<int16_t> negative) {
    decimal_position.set(2);
    negative.set(0);
    return FarPtr<const char>::near(NO_COPROCESSOR);
}

void format_output_words(FarPtr<const char> format, FarPtr<const uint16_t> args_start) {
    ArgumentWords args{args_start};
    // Keeps the last point or comma seen, for later conversions in the same call too.
    char separator = '.';
    for (;;) {
        char c = format.get();
        format = format + 1;
        if (c == 0) return;
        if (c != '%') {
            put(c);
            continue;
        }
        uint16_t number = 0, width = 0, precision = 0;
        bool separator_seen = false;
        for (;;) {
            c = format.get();
            format = format + 1;
            if (c == 0) return;  // an unfinished conversion prints nothing
            if (c >= '0' && c <= '9') {
                number = (uint16_t)(number * 10 + (c - '0'));
            } else if (c == '*') {
                // A star takes its number from the arguments, so that word must come before the
                // value being formatted.
                number = args.next();
            } else if (c == '.' || c == ',') {
                separator = c;
                // In %8.3d the 8 moves to width here, and number starts again to collect the 3.
                width = number;
                number = 0;
                separator_seen = true;
            } else {
                break;
            }
        }
        if (separator_seen) {
            precision = number;
        } else {
            width = number;
            precision = 0;
        }
        const int16_t w = (int16_t)width, p = (int16_t)precision;
        switch (c) {
        case 'd':
        case 'i':
            // The cast restores the sign before widening: the word 0xFFFF prints as -1.
            emit_signed((int16_t)args.next(), w, p);
            break;
        case 'u':
            emit_decimal(args.next(), false, w, p);
            break;
        case 'D':
        case 'I':
            emit_signed((int32_t)args.next_long(), w, p);
            break;
        case 'x':
        case 'h':
            emit_hex_word(args.next());
            break;
        case 'X':
        case 'l': {
            const uint32_t v = args.next_long();
            emit_hex_word((uint16_t)(v >> 16));
            emit_hex_word((uint16_t)v);
            break;
        }
        case 'p': {
            // The offset comes first in the arguments but is printed last, so it is held while the
            // segment goes out.
            const uint16_t offset = args.next();
            emit_hex_word(args.next());
            put(':');
            emit_hex_word(offset);
            break;
        }
        case 'b':
            emit_hex_byte(args.next());
            break;
        case 'c':
            put((uint8_t)args.next());
            break;
        case 's': {
            const uint16_t offset = args.next();
            emit_text({offset, args.next()}, w, precision);
            break;
        }
        case 'f':
            // The value is read in place, so its four words are skipped afterwards to reach the
            // next argument.
            emit_float(args.at.as<const uint8_t>(), w, p, separator);
            args.at = args.at + 4;
            break;
        default:
            // An unknown letter prints as itself and takes no value, which is how %% gives a
            // percent sign.
            put(c);
            break;
        }
    }
}

void format_to_buffer_words(FarPtr<char> destination, FarPtr<const char> format, FarPtr<const uint16_t> args) {
    buffer_cursor = destination.as<uint8_t>();
    output_sink = buffer_put_char;
    format_output_words(format, args);
    // The zero bypasses the sink, leaving the cursor on the terminator.
    buffer_cursor.set(0);
}
