// The IBM-style 24-pin printer: ESC [ \ sets the vertical unit (1/180 or 1/216
// inch), ESC 3 n the line feed in those units, ESC 2 back to 1/6 inch; ESC [ g
// takes a count n, a mode byte and n - 1 data bytes. Positions are kept in
// 1/720 inch across and 1/1080 inch down, which holds every mode and unit.
#include "host/decoders/decoders.h"
#include "host/decoders/dot_matrix_head.h"

namespace decoders {
namespace {

// Both values divide evenly by each resolution used here: 720 / 240 = 3 units per dot across, 1080
// / 216 = 5 and 1080 / 180 = 6 down. A new mode or unit must divide evenly too, or positions would
// drift.
constexpr int X_UNITS = 720, Y_UNITS = 1080;

struct IbmMode {
    uint8_t mode;
    int x_dpi;
    bool twenty_four;
};
const IbmMode IBM_MODES[] = {{0x00, 60, false}, {0x03, 240, false}, {0x09, 120, true}, {0x0B, 180, true},
                             {0x0C, 360, true}};

}  // namespace

PrintedJob decode_ibm24(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    DotMatrixHead head(X_UNITS, Y_UNITS);
    int unit = Y_UNITS / 216;  // the vertical unit the printer starts with
    int line_spacing = Y_UNITS / 6;
    // Pin spacing is fixed by the layout, 15 units for eight pins and 6 for twenty-four, and does
    // not follow the vertical unit command.
    const ColumnLayout eight = ColumnLayout::eight_pin(Y_UNITS / 72);
    const ColumnLayout twenty_four = ColumnLayout::twenty_four_pin(Y_UNITS / 180);
    while (!in.done()) {
        const uint8_t b = in.next("a command");
        if (b == '\r') {
            head.carriage_return();
            continue;
        }
        if (b == '\n') {
            head.feed(line_spacing);
            continue;
        }
        if (b == 0x0C) {
            head.form_feed();
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t c = in.next("an escape sequence");
        if (c == '3') {
            // The spacing is stored in head units at once: 24 at 1/180 inch becomes 24 * 6 = 144.
            // A later change of unit leaves it as it is.
            line_spacing = in.next("ESC 3") * unit;
        } else if (c == '2') {
            line_spacing = Y_UNITS / 6;
        } else if (c == '[') {
            const uint8_t kind = in.next("ESC [");
            if (kind == '\\') {
                // The length 4 covers the two words that follow, the settings and the units per
                // inch.
                if (in.next_word("ESC [ \\") != 4) in.fail_last("vertical unit command with a length other than 4");
                if (in.next_word("ESC [ \\") != 0) in.fail_last("vertical unit command with unknown settings");
                const int per_inch = in.next_word("ESC [ \\");
                if (per_inch != 180 && per_inch != 216) in.fail_last("vertical unit other than 1/180 or 1/216 inch");
                unit = Y_UNITS / per_inch;
            } else if (kind == 'g') {
                const int count = in.next_word("ESC [ g");
                // The count includes the mode byte, so 1 is valid and means no data at all.
                if (count < 1) in.fail_last("graphics count without its mode byte");
                const uint8_t m = in.next("ESC [ g");
                const IbmMode* mode = nullptr;
                for (const IbmMode& candidate : IBM_MODES)
                    if (candidate.mode == m) mode = &candidate;
                if (!mode) in.fail_last("unknown graphics mode");
                const ColumnLayout& layout = mode->twenty_four ? twenty_four : eight;
                const int bytes = count - 1;
                // Checked before the data is taken, so the division into columns below leaves no
                // remainder.
                if (bytes % layout.bytes_per_column != 0)
                    throw DecodeError(in.offset(), "graphics data that ends inside a column");
                // Taken before the data is read, so that it marks the first graphics byte.
                const size_t at = in.offset();
                const uint8_t* data = in.take(size_t(bytes), "graphics data");
                // The step between columns follows from the mode: 180 dpi gives 720 / 180 = 4
                // units.
                head.print_columns(data, bytes / layout.bytes_per_column, layout, X_UNITS / mode->x_dpi, at);
            } else {
                in.fail_last("unknown escape sequence ESC [");
            }
        } else {
            in.fail_last("unknown escape sequence ESC");
        }
    }
    return head.finish();
}

}  // namespace decoders
