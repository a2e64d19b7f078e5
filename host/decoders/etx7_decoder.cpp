// The ETX 7-dot printer. Outside graphics: CAN and FS (reset and select), ESC P
// (72 dpi across) or ESC R (144 dpi), FF, and ETX, which opens a page's
// graphics. Inside graphics every byte is a dot column (bit 0 the top pin, bit 7
// unused) except ETX: ETX ETX is the column byte 0x03, ETX SO ends a strip (back
// to the left, down 7/72 inch), ETX STX closes the graphics.
#include "host/decoders/decoders.h"
#include "host/decoders/dot_matrix_head.h"

namespace decoders {
namespace {
constexpr uint8_t ETX = 0x03, STX = 0x02, SO = 0x0E, CAN = 0x18, FS = 0x1C;

ColumnLayout seven_pin() {
    ColumnLayout l{1, {}, 0x80};
    for (int r = 0; r < 7; ++r) l.pins.push_back({0, uint8_t(1u << r), r});
    return l;
}
}  // namespace

PrintedJob decode_etx7(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    DotMatrixHead head(144, 72);
    const ColumnLayout layout = seven_pin();
    int x_step = 0;  // units per column; 0 until a resolution is chosen
    bool in_graphics = false;
    auto column = [&](uint8_t byte, size_t at) {
        if (x_step == 0) throw DecodeError(at, "graphics before a resolution command");
        head.print_columns(&byte, 1, layout, x_step, at);
    };
    while (!in.done()) {
        const size_t at = in.offset();
        const uint8_t b = in.next("a command");
        if (in_graphics) {
            if (b != ETX) {
                column(b, at);
                continue;
            }
            const uint8_t c = in.next("an ETX sequence");
            if (c == ETX) {
                column(ETX, at);
            } else if (c == SO) {
                head.carriage_return();
                head.feed(7);
            } else if (c == STX) {
                in_graphics = false;
            } else {
                in.fail_last("unknown ETX sequence");
            }
            continue;
        }
        switch (b) {
            case CAN:
            case FS: break;
            case 0x0C: head.form_feed(); break;
            case ETX: in_graphics = true; break;
            case 0x1B: {
                const uint8_t c = in.next("an escape sequence");
                if (c == 'P') x_step = 2;
                else if (c == 'R') x_step = 1;
                else in.fail_last("unknown escape sequence ESC");
                break;
            }
            default: in.fail_last("byte outside the graphics frame");
        }
    }
    PrintedJob job = head.finish();
    job.settings["in_graphics"] = in_graphics ? 1 : 0;
    return job;
}

}  // namespace decoders
