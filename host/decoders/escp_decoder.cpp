// ESC/P streams of the 24-pin and 9-pin printers: line spacing, ribbon colour,
// bit-image graphics, carriage return, line feed, paper feed and form feed.
#include <cstring>

#include "host/decoders/decoders.h"
#include "host/decoders/dot_matrix_head.h"

namespace decoders {
namespace {

// A graphics command's mode: its key (ESC * mode byte, or the ESC letter),
// dots per inch across and the head's column format.
struct GraphicsMode {
    uint8_t key;
    int x_dpi;
    bool twenty_four;
};

struct EscpPrinter {
    int x_units, y_units;  // per inch
    int esc3_units;        // ESC 3 n feeds n / esc3_units inch
    int pin_pitch_8;       // y units between the pins of an 8-dot column
    bool nine_pin;         // ESC A, ESC 0, ESC J, the letter graphics commands and ESC r digits
    bool nul_ignored;      // the 24-pin strip trailer 00 00 00; no 9-pin stream has a loose NUL
    std::vector<GraphicsMode> star_modes;    // ESC * m
    std::vector<GraphicsMode> letter_modes;  // ESC K / L / Z
};

const EscpPrinter ESCP24 = {360, 180, 180, 3, false, true,
                            {{0x00, 60, false}, {0x21, 120, true}, {0x26, 90, true}, {0x27, 180, true},
                             {0x28, 360, true}},
                            {}};
const EscpPrinter ESCP9 = {240, 216, 216, 3, true, false, {}, {{'K', 60, false}, {'L', 120, false}, {'Z', 240, false}}};

uint8_t ink_of_colour_byte(uint8_t c) {
    switch (c) {
        case 0: return INK_K;
        case 1: return INK_M;
        case 2: return INK_C;
        case 4: return INK_Y;
        default: return 0;
    }
}

const GraphicsMode* find_mode(const std::vector<GraphicsMode>& modes, uint8_t key) {
    for (const GraphicsMode& m : modes)
        if (m.key == key) return &m;
    return nullptr;
}

PrintedJob decode_escp(const EscpPrinter& p, const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    DotMatrixHead head(p.x_units, p.y_units);
    int line_spacing = p.y_units / 6;  // the printer's power-on 1/6 inch
    const ColumnLayout eight = ColumnLayout::eight_pin(p.pin_pitch_8);
    const ColumnLayout twenty_four = ColumnLayout::twenty_four_pin(p.y_units / 180);

    auto graphics = [&](const GraphicsMode& mode) {
        const int columns = in.next_word("a graphics header");
        const ColumnLayout& layout = mode.twenty_four ? twenty_four : eight;
        const size_t at = in.offset();
        const uint8_t* data = in.take(size_t(columns) * size_t(layout.bytes_per_column), "graphics data");
        head.print_columns(data, columns, layout, p.x_units / mode.x_dpi, at);
    };

    while (!in.done()) {
        const uint8_t b = in.next("a command");
        switch (b) {
            case 0x00:
                if (!p.nul_ignored) in.fail_last("byte outside any command");
                continue;
            case '\r': head.carriage_return(); continue;
            case '\n': head.feed(line_spacing); continue;
            case 0x0C: head.form_feed(); continue;
            case 0x1B: break;
            default: in.fail_last("byte outside any command");
        }
        const uint8_t c = in.next("an escape sequence");
        if (c == '3') {
            line_spacing = in.next("ESC 3") * (p.y_units / p.esc3_units);
        } else if (c == '2') {
            line_spacing = p.y_units / 6;
        } else if (c == 'r') {
            uint8_t colour = in.next("ESC r");
            if (p.nine_pin && colour >= '0' && colour <= '6') colour = uint8_t(colour - '0');
            const uint8_t ink = ink_of_colour_byte(colour);
            if (ink == 0) in.fail_last("ribbon colour not on the ribbon");
            head.ink = ink;
        } else if (c == '*' && !p.star_modes.empty()) {
            const GraphicsMode* mode = find_mode(p.star_modes, in.next("ESC *"));
            if (!mode) in.fail_last("unknown bit-image mode");
            graphics(*mode);
        } else if (p.nine_pin && c == 'A') {
            line_spacing = in.next("ESC A") * (p.y_units / 72);
        } else if (p.nine_pin && c == '0') {
            line_spacing = p.y_units / 8;
        } else if (p.nine_pin && c == 'J') {
            head.feed(in.next("ESC J") * (p.y_units / 216));
        } else if (const GraphicsMode* mode = find_mode(p.letter_modes, c)) {
            graphics(*mode);
        } else {
            in.fail_last("unknown escape sequence ESC");
        }
    }
    return head.finish();
}

}  // namespace

PrintedJob decode_escp24(const std::vector<uint8_t>& stream) { return decode_escp(ESCP24, stream); }
PrintedJob decode_escp9(const std::vector<uint8_t>& stream) { return decode_escp(ESCP9, stream); }

}  // namespace decoders
