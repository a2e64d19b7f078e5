#include "host/decoders/printed_sheet.h"

#include <algorithm>
#include <cmath>

namespace decoders {

SheetImage lay_on_sheet(const PrintedPage& page, const SheetLayout& s) {
    // Pixels per unit: the finer pitch gives one pixel a dot, the coarser axis
    // repeats its dots over as many pixels as they are long.
    const double ppi = std::max(s.x_units_per_inch / s.x_pitch, s.y_units_per_inch / s.y_pitch);
    const double kx = ppi / s.x_units_per_inch, ky = ppi / s.y_units_per_inch;
    auto px = [](double v) { return int(std::lround(v)); };
    const double dot_w = std::max(s.dot_width, s.x_pitch), dot_h = std::max(s.dot_height, s.y_pitch);
    int width = std::max(1, px(s.width * kx)), height = std::max(1, px(s.height * ky));
    // A dot placed beyond the sheet widens it; a dot on the sheet whose ink
    // spills over the edge does not.
    for (const auto& [y, row] : page.rows) {
        for (size_t x = row.size(); x-- > 0;)
            if (row[x] != 0) {
                width = std::max(width, px((double(x) + s.left + s.x_pitch) * kx));
                break;
            }
        for (uint8_t ink : row)
            if (ink != 0) {
                height = std::max(height, px((y + s.top + s.y_pitch) * ky));
                break;
            }
    }
    SheetImage out{PageImage(width, height), s.inches_known ? ppi : 0};
    // A dot larger than its pitch spreads evenly round the point it is aimed at.
    const double spread_x = (dot_w - s.x_pitch) / 2, spread_y = (dot_h - s.y_pitch) / 2;
    for (const auto& [y, row] : page.rows) {
        const double top = y + s.top - spread_y;
        const int y0 = std::max(0, px(top * ky));
        const int y1 = std::min(height, std::max(y0 + 1, px((top + dot_h) * ky)));
        for (size_t x = 0; x < row.size(); ++x) {
            if (row[x] == 0) continue;
            const double left = double(x) + s.left - spread_x;
            const int x0 = std::max(0, px(left * kx));
            const int x1 = std::min(width, std::max(x0 + 1, px((left + dot_w) * kx)));
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx) out.image.at(xx, yy) |= row[x];
        }
    }
    return out;
}

}  // namespace decoders
