/*
 * Fits a drawing space onto a module's page and rewrites a page's commands in device dots.
 * fit_space derives one scale per axis and the margins that centre the result; page_in_dots then
 * applies them to a copy of the page. Positions get scale and margin, lengths the scale alone, and
 * both end in the same rounding and clamping.
 */
#include "drawing_space.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {
// Rounds to the nearest dot and pins values outside the int16_t range to its ends, so 40000
// becomes 32767 instead of wrapping negative.
int16_t dots(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }
}  // namespace

int16_t SpaceFit::x(double u) const { return dots(left + u * scale_x); }
int16_t SpaceFit::y(double v) const { return dots(bottom + v * scale_y); }
int16_t SpaceFit::length_x(double u) const { return dots(u * scale_x); }
int16_t SpaceFit::length_y(double v) const { return dots(v * scale_y); }

SpaceFit fit_space(int width, int height, int16_t x_max, int16_t y_max, int16_t aspect_x, int16_t aspect_y) {
    // A module that publishes no aspect has square dots.
    const double ax = aspect_x > 0 ? aspect_x : 1, ay = aspect_y > 0 ? aspect_y : 1;
    // The tighter axis sets k. A 100 x 100 space on 600 x 400 dots with aspect 2:1 gives min(3, 4)
    // = 3, so the scales are 6 and 3, left is 0 and bottom is 50.
    const double k = std::min(x_max / (ax * width), y_max / (ay * height));
    SpaceFit f;
    f.scale_x = k * ax;
    f.scale_y = k * ay;
    f.left = (x_max - width * f.scale_x) / 2;
    f.bottom = (y_max - height * f.scale_y) / 2;
    return f;
}

Page page_in_dots(const PageFile& job, const Page& page, const SpaceFit& f) {
    Page out = page;
    for (Command& c : out.commands) {
        std::vector<int16_t>& a = c.args;
        switch (c.kind) {
            case Command::clip:
            case Command::rect:
            case Command::polyline:
            case Command::polygon:
                for (size_t i = 0; i + 1 < a.size(); i += 2) a[i] = f.x(a[i]), a[i + 1] = f.y(a[i + 1]);
                break;
            // A span holds two x values and then one y, so the pairwise loop above would scale its
            // second value on the wrong axis.
            case Command::span: a = {f.x(a[0]), f.x(a[1]), f.y(a[2])}; break;
            case Command::arc:
            case Command::ellipse:
            case Command::pie:
                a[0] = f.x(a[0]), a[1] = f.y(a[1]), a[2] = f.length_x(a[2]), a[3] = f.length_y(a[3]);
                break;
            case Command::width:
                // A positive width never rounds down to 0, and a width of 0 stays 0.
                if (a[0] > 0) a[0] = std::max<int16_t>(1, f.length_x(a[0]));
                break;
            case Command::image: {
                const Picture& p = job.pictures[size_t(c.picture)];
                // Size arguments the command leaves out default to the picture's own size, taken
                // as drawing units and scaled like given ones.
                const double w = a.size() > 2 ? a[2] : p.width, h = a.size() > 3 ? a[3] : p.height;
                a = {f.x(a[0]), f.y(a[1]), std::max<int16_t>(1, f.length_x(w)), std::max<int16_t>(1, f.length_y(h))};
                break;
            }
            default: break;
        }
    }
    return out;
}

}  // namespace host
