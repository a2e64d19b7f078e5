// A page file's own drawing space (`space W H`) fitted onto a module's page:
// as large as it fits, centred, with the physical aspect kept whatever shape
// the module's dots have (aspect_x : aspect_y).
#pragma once
#include <cstdint>

#include "page_file.h"

namespace host {

struct SpaceFit {
    double scale_x = 1, scale_y = 1;  // device dots per drawing unit
    double left = 0, bottom = 0;      // where the space's origin lands
    int16_t x(double u) const;
    int16_t y(double v) const;
    int16_t length_x(double u) const;
    int16_t length_y(double v) const;
};

SpaceFit fit_space(int width, int height, int16_t x_max, int16_t y_max, int16_t aspect_x, int16_t aspect_y);

// The page with every coordinate, radius, width and picture size in device dots.
Page page_in_dots(const PageFile& job, const Page& page, const SpaceFit& fit);

}  // namespace host
