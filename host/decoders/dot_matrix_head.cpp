/*
 * Places the dots that graphics columns fire on a page, at a head position that callers move
 * between calls. Layout tables map each column bit to a vertical offset; printing adds those to
 * the head position, a form feed stores the page, and finish hands over the job with what is left.
 */
#include "host/decoders/dot_matrix_head.h"

namespace decoders {

ColumnLayout ColumnLayout::eight_pin(int y_pitch) {
    ColumnLayout l{1, {}, 0};
    for (int r = 0; r < 8; ++r) l.pins.push_back({0, uint8_t(0x80 >> r), r * y_pitch});
    return l;
}

ColumnLayout ColumnLayout::twenty_four_pin(int y_pitch) {
    ColumnLayout l{3, {}, 0};
    // Pin 10, for instance, is byte 1 with mask 0x20.
    for (int r = 0; r < 24; ++r) l.pins.push_back({r / 8, uint8_t(0x80 >> (r % 8)), r * y_pitch});
    return l;
}

DotMatrixHead::DotMatrixHead(int x_units_per_inch, int y_units_per_inch) {
    page_.x_units_per_inch = x_units_per_inch;
    page_.y_units_per_inch = y_units_per_inch;
}

void DotMatrixHead::form_feed() {
    // Stored as a copy, so clearing only the rows keeps the units per inch for the next page.
    job_.pages.push_back(page_);
    page_.rows.clear();
    x = 0;
    y = 0;
}

void DotMatrixHead::print_columns(const uint8_t* data, int columns, const ColumnLayout& layout, int x_step,
                                  size_t data_offset) {
    for (int c = 0; c < columns; ++c) {
        const uint8_t* column = data + size_t(c) * size_t(layout.bytes_per_column);
        for (int b = 0; b < layout.bytes_per_column; ++b)
            if (column[b] & layout.unused_bits)
                throw DecodeError(data_offset + size_t(c) * size_t(layout.bytes_per_column) + size_t(b),
                                  "column byte with bits outside the head" + StreamReader::byte_name(column[b]));
        for (const Pin& pin : layout.pins)
            if (column[pin.byte] & pin.mask) page_.put(x + c * x_step, y + pin.y_offset, ink);
    }
    // Blank columns move the head too.
    x += columns * x_step;
}

PrintedJob DotMatrixHead::finish() {
    job_.unfinished = page_;
    return job_;
}

}  // namespace decoders
