// The paper and print head of a dot-matrix printer as its decoder tracks them:
// head position in the printer's units, the ribbon colour, and where each bit of
// a column's bytes lands.
#pragma once
#include <cstdint>
#include <vector>

#include "host/decoders/printed_page.h"
#include "host/decoders/stream_reader.h"

namespace decoders {

// One pin of a graphics mode: the column byte and bit that fire it, and how far
// below the head's top pin it prints, in vertical units.
struct Pin {
    int byte;
    uint8_t mask;
    int y_offset;
};

struct ColumnLayout {
    int bytes_per_column;
    std::vector<Pin> pins;
    uint8_t unused_bits;  // bits that must be 0 in every column byte

    // 8 pins, bit 7 the top one, y_pitch units apart.
    static ColumnLayout eight_pin(int y_pitch);
    // 24 pins as three bytes, bit 7 of byte 0 the top one.
    static ColumnLayout twenty_four_pin(int y_pitch);
};

class DotMatrixHead {
public:
    DotMatrixHead(int x_units_per_inch, int y_units_per_inch);

    int x = 0, y = 0;
    uint8_t ink = INK_K;

    void carriage_return() { x = 0; }
    void feed(int units) { y += units; }
    void form_feed();
    // Prints `columns` columns of `layout` from data, x_step units apart, and
    // moves the head past them. Data bytes with unused bits set are malformed.
    void print_columns(const uint8_t* data, int columns, const ColumnLayout& layout, int x_step,
                       size_t data_offset);
    // The job once the stream is over.
    PrintedJob finish();
    PrintedJob& job() { return job_; }

private:
    PrintedJob job_;
    PrintedPage page_;
};

}  // namespace decoders
