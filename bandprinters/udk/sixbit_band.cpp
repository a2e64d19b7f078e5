/*
 * Packs each group of three band bytes into four printable characters and writes them as
 * run-length text. encode_band_sixbit cuts out the six-bit values and hands them to RunWriter,
 * which holds back one run until a different character arrives; the flush after the loop gets the
 * last run out.
 */
#include "sixbit_band.h"

#include "framework/format.h"

namespace {
struct RunWriter {
    FarPtr<uint8_t> to;
    uint16_t written;
    uint8_t character;
    uint16_t length;

    void flush() {
        // Three 0xFF bytes give 63 + 0x3F four times, written as "4~".
        if (length >= 2) {
            char digits[8];
            format_to_buffer(FarPtr<char>::near(digits), FarPtr<const char>::near("%d"), length);
            for (uint16_t i = 0; digits[i] != 0; ++i) to.set(written++, (uint8_t)digits[i]);
        }
        to.set(written++, character);
    }
    void put(uint8_t c) {
        if (length != 0 && c == character) {
            ++length;
            return;
        }
        if (length != 0) flush();
        character = c;
        length = 1;
    }
};
}  // namespace

uint16_t encode_band_sixbit(FarPtr<const uint8_t> source, uint16_t n, FarPtr<uint8_t> destination) {
    RunWriter out = {destination, 0, 0, 0};
    for (uint16_t i = 0; (uint32_t)i + 3 <= n; i = (uint16_t)(i + 3)) {
        const uint8_t b0 = source.get(i), b1 = source.get((uint16_t)(i + 1)), b2 = source.get((uint16_t)(i + 2));
        out.put((uint8_t)((b0 >> 2) + SIXBIT_OFFSET));
        out.put((uint8_t)((((b0 & 0x03) << 4) | (b1 >> 4)) + SIXBIT_OFFSET));
        out.put((uint8_t)((((b1 & 0x0F) << 2) | (b2 >> 6)) + SIXBIT_OFFSET));
        out.put((uint8_t)((b2 & 0x3F) + SIXBIT_OFFSET));
    }
    if (out.length != 0) out.flush();
    return out.written;
}
