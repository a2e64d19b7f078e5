// A decoded page laid on the paper it is printed on: the whole sheet, in square
// pixels at the finer of the two dot pitches, each fired dot covering what the
// printer's dot covers.
#pragma once
#include <cstdint>
#include <vector>

#include "host/decoders/printed_page.h"

namespace decoders {

// Where a page's position units lie on the paper. All lengths are in the page's
// own units (PrintedPage::rows), across and down.
struct SheetLayout {
    // Units per inch; where the printer's dot size is not known only their ratio
    // counts (inches_known false).
    double x_units_per_inch = 1, y_units_per_inch = 1;
    bool inches_known = true;
    double x_pitch = 1, y_pitch = 1;        // between neighbouring dots
    double dot_width = 1, dot_height = 1;   // what one fired dot covers (at least the pitch)
    double width = 0, height = 0;           // the sheet
    double left = 0, top = 0;               // where unit 0, 0 lies on the sheet
};

struct SheetImage {
    PageImage image;
    double dpi = 0;  // pixels per inch both ways; 0 = not known (square pixels all the same)
};

// The sheet with the page's dots on it; a dot beyond the sheet widens the
// picture rather than being lost.
SheetImage lay_on_sheet(const PrintedPage& page, const SheetLayout& sheet);

}  // namespace decoders
