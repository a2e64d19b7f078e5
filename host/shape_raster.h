// The host's own drawing of the shapes a module leaves to its default routine:
// polylines, arcs, polygons, ellipses and pies become rows of dots (spans) that
// the host then sends through the module's span or rectangle slot. Lines follow
// the PostScript module's rules (mitred joins with a limit of 8, butt caps,
// dash arrays scaled by the width), areas its even-odd fill. A dot (x, y) is
// inked when its centre, the point (x, y), lies inside the area.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

struct Spot {
    double x, y;
};
using Ring = std::vector<Spot>;

struct Span {
    int16_t x_left, x_right, y;
};

// Inclusive dot window; spans never leave it.
struct ClipWindow {
    int x_min, y_min, x_max, y_max;
};

// The dash array of a line style (0 = solid, 1..7), in units of one line width.
std::vector<int> dash_pattern(int style);

// Rows of one area made of closed rings, filled by the even-odd rule; per row
// the spans are sorted and do not overlap.
std::vector<Span> fill_rings(const std::vector<Ring>& rings, ClipWindow clip);

// A stroked path (dashed by `style`, `width` dots wide; 0 and 1 give the
// thinnest line, one dot).
std::vector<Span> stroke_path(const Ring& points, bool closed, int width, int style, ClipWindow clip);

// The outline of an elliptical arc: angles in tenths of a degree, turning
// anticlockwise from `start` to `end` (an end below the start gains whole
// turns), the ellipse turned by `rotation` about its centre.
Ring arc_points(int cx, int cy, int rx, int ry, int start, int end, int rotation);

}  // namespace host
