// The six-bit 24-pin printer: ESC L 0 7 / 0 8 switch between graphics line
// spacing (a line feed moves one 24-dot strip, 24/180 inch) and text spacing;
// CR ESC b / c / m / y choose the ribbon; ESC ; (180 dpi) and ESC GS (360 dpi)
// take four decimal digits of column count and four six-bit bytes per column,
// bit 5 of byte 0 the top pin.
#include "host/decoders/decoders.h"
#include "host/decoders/dot_matrix_head.h"

namespace decoders {
namespace {

ColumnLayout six_bit_columns() {
    ColumnLayout l{4, {}, 0xC0};
    for (int r = 0; r < 24; ++r) l.pins.push_back({r / 6, uint8_t(0x20 >> (r % 6)), r});
    return l;
}

int four_digits(StreamReader& in) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t d = in.next("a column count");
        if (d < '0' || d > '9') in.fail_last("column count digit that is not a digit");
        n = n * 10 + (d - '0');
    }
    return n;
}

}  // namespace

PrintedJob decode_sixbit24(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    DotMatrixHead head(360, 180);
    const ColumnLayout layout = six_bit_columns();
    bool graphics_spacing = false;
    while (!in.done()) {
        const uint8_t b = in.next("a command");
        if (b == '\r') {
            head.carriage_return();
            continue;
        }
        if (b == '\n') {
            if (!graphics_spacing) in.fail_last("line feed at the text line spacing");
            head.feed(24);
            continue;
        }
        if (b == 0x0C) {
            head.form_feed();
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("an escape sequence");
        switch (c) {
            case 'L': {
                const uint8_t d0 = in.next("ESC L"), d1 = in.next("ESC L");
                if (d0 != '0' || (d1 != '7' && d1 != '8')) in.fail_last("unknown ESC L setting");
                graphics_spacing = d1 == '7';
                break;
            }
            case 'b': head.ink = INK_K; break;
            case 'c': head.ink = INK_C; break;
            case 'm': head.ink = INK_M; break;
            case 'y': head.ink = INK_Y; break;
            case ';':
            case 0x1D: {
                const int columns = four_digits(in);
                const size_t at = in.offset();
                const uint8_t* data = in.take(size_t(columns) * 4, "graphics data");
                head.print_columns(data, columns, layout, c == ';' ? 2 : 1, at);
                break;
            }
            default: in.fail_last("unknown escape sequence ESC");
        }
    }
    return head.finish();
}

}  // namespace decoders
