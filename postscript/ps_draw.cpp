// Drawing operations: grey, width and dash only when they change, point lists,
// spans, polylines, even-odd filled polygons and compound paths, rectangles,
// arcs, ellipses and pies.
#include "postscript.h"
#include "ps_output.h"
#include "ps_state.h"

namespace {

// Bounds both the array table and the clamp in ps_set_line, so an accepted style always has an
// entry.
inline constexpr uint8_t DASH_STYLE_COUNT = 8;

// Packs a style's scaled dash elements back into an array of its length.
const char* const DASH_ARRAY_STORE[DASH_STYLE_COUNT] = {
    "",
    "2 array astore ",
    "2 array astore ",
    "2 array astore ",
    "2 array astore ",
    "4 array astore ",
    "6 array astore ",
    "6 array astore ",
};

// Operands are popped in reverse, rot first and xrad last, which leaves the centre for translate.
// The saved matrix is restored before the caller paints, so the radius scaling does not distort
// the stroke's width.
const char ELLIPSE_PROC[] =
    " /ellipsedict 15 dict def ellipsedict /mtrx matrix put\r\n"
    " /ellipse { ellipsedict begin /rot exch def\r\n"
    " /endangle exch def /startangle exch def /yrad exch def\r\n"
    " /xrad exch def /savematrix mtrx currentmatrix def\r\n"
    " translate rot rotate xrad yrad scale 0 0 1 startangle endangle arc savematrix setmatrix end  } def\r\n";

// The product is formed in 32 bits, as 255 * 1000 would overflow 16; the quotient is cut towards
// zero.
int16_t mul_div(int16_t a, int16_t b, int16_t c) { return (int16_t)((int32_t)a * b / c); }

void ps_set_grey() {
    const uint8_t level = ps_info.colour_red;
    if (level == ps_cache.cached_grey) return;
    ps_cache.cached_grey = level;
    // Full level needs its own text: its fraction would be 1000 and print as 0.1000. Level 254
    // gives 996, so 0.996; level 5 gives 19, padded to 0.019.
    if (level == 255) ps_write_string("1.0 SG\r\n");
    else ps_printf(" 0.%.3d SG\r\n", mul_div(level, 1000, 255));
}

void ps_set_line(int16_t width, uint8_t style) {
    // A style the prolog does not define would stop the page: draw it solid.
    if (style >= DASH_STYLE_COUNT) style = 0;
    // The dash elements are scaled by the width, so a new width sends the dash again even when the
    // style is unchanged.
    if (width != ps_cache.cached_width) {
        ps_printf("%d setlinewidth\r\n", width);
        ps_cache.cached_width = width;
    } else if (style == ps_cache.cached_style) {
        return;
    }
    // The style's name leaves its dash array on the stack; forall replaces it with the scaled
    // elements and astore gathers them again. Style 5 at width 3 scales four elements by 3 and
    // ends in "4 array astore".
    ps_printf("l%d ", style);
    // Scaling by a width below 1 would give an empty or negative dash pattern.
    if (width > 1 && style != 0) {
        ps_printf("{ %d mul } forall ", width);
        ps_write_string(DASH_ARRAY_STORE[style]);
    }
    ps_write_string(" 0 setdash\r\n");
    ps_cache.cached_style = style;
}

void ps_point_list(int16_t count, FarPtr<const int16_t> points) {
    if (count <= 0) return;
    ps_printf("%d %d M ", points.get(0), points.get(1));
    for (uint16_t n = 1; n < (uint16_t)count; ++n) {
        ps_printf("%d %d L ", points.get(2 * n), points.get(2 * n + 1));
        // Breaks the text line at n = 17, 33 and so on; without the first test n = 1 would break
        // too, since 0 % 16 is 0.
        if (n > 1 && (n - 1) % 16 == 0) ps_write_string("\r\n");
    }
}

void ps_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1) { ps_printf("%d %d %d %d BX ", x0, y0, x1, y1); }

// v tenths of a degree as "-"?, |v| / 10, ".", |v| mod 10.
struct Angle {
    // Kept apart because a whole part of 0 cannot carry a sign: -5 becomes "-", 0 and 5, printed
    // as -0.5.
    const char* sign;
    uint16_t whole, tenth;
};
Angle angle(int16_t v) {
    const uint16_t magnitude = v < 0 ? (uint16_t)-v : (uint16_t)v;
    return {v < 0 ? "-" : "", (uint16_t)(magnitude / 10), (uint16_t)(magnitude % 10)};
}

void ps_circle_arc(int16_t cx, int16_t cy, int16_t r, int16_t a0, int16_t a1) {
    const Angle s = angle(a0), e = angle(a1);
    ps_printf("%d %d %d %s%u.%u %s%u.%u arc ", cx, cy, r, s.sign, s.whole, s.tenth, e.sign, e.whole, e.tenth);
}

void ps_ellipse_arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot) {
    // The procedure must be sent before its first use; the flag keeps later ellipses from sending
    // it again.
    if (ps_cache.ellipse_defined == 0) {
        ps_cache.ellipse_defined = 1;
        ps_write_string(ELLIPSE_PROC);
    }
    const Angle s = angle(a0), e = angle(a1), r = angle(rot);
    ps_printf("%d %d %d %d %s%u.%u %s%u.%u %s%u.%u ellipse ", cx, cy, rx, ry, s.sign, s.whole, s.tenth, e.sign,
              e.whole, e.tenth, r.sign, r.whole, r.tenth);
}

// The arc path of slots 12 and 16: a circle turns by the rotation, an ellipse
// rotates inside its procedure.
void arc_path(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot) {
    // Turning a circle only shifts its angles: 900 to 1800 with rot 450 becomes 1350 to 2250.
    if (rx == ry) ps_circle_arc(cx, cy, rx, (int16_t)(a0 + rot), (int16_t)(a1 + rot));
    else ps_ellipse_arc(cx, cy, rx, ry, a0, a1, rot);
}

}  // namespace

void ps_finish_compound_path() {
    if (compound_path) ps_toggle_path();
}

void ps_toggle_path() {
    if (compound_path) ps_write_string(" EF\r\n");
    // The complement works as a toggle only between 0 and 0xFF; a flag of 1 would become 0xFE and
    // still count as open.
    compound_path = (uint8_t)~compound_path;
}

void ps_span(int16_t x_left, int16_t x_right, int16_t y) {
    ps_set_line(1, 0);
    ps_set_grey();
    ps_printf("%d %d M %d %d L S\r\n", x_left, y, x_right, y);
}

void ps_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed) {
    ps_set_grey();
    ps_set_line(ps_info.line_width, ps_info.line_style);
    ps_point_list(count, points);
    if (closed != 0) ps_write_string("CP ");
    ps_write_string("S\r\n");
}

void ps_polygon(int16_t count, FarPtr<const int16_t> points) {
    ps_set_grey();
    ps_point_list(count, points);
    // Inside a compound path the polygon is only closed, so its outline waits for the single fill
    // that ps_toggle_path sends at the end.
    ps_write_string(compound_path ? "CP\r\n" : "EF\r\n");
}

void ps_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    ps_set_grey();
    ps_box(x0, y0, x1, y1);
    ps_write_string("EF\r\n");
}

void ps_arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot) {
    ps_set_grey();
    ps_set_line(ps_info.line_width, ps_info.line_style);
    arc_path(cx, cy, rx, ry, a0, a1, rot);
    ps_write_string("S\r\n");
}

void ps_fill_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t rot) {
    ps_set_grey();
    // A full circle looks the same at any rotation, so rot matters only for unequal radii.
    if (rx == ry) ps_circle_arc(cx, cy, rx, 0, 3600);
    else ps_ellipse_arc(cx, cy, rx, ry, 0, 3600, rot);
    ps_write_string("EF\r\n");
}

void ps_fill_pie(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot) {
    ps_set_grey();
    ps_printf("%d %d M\r\n", cx, cy);
    // The arc starts with a line from the current point, here the centre, and closing the path
    // adds the second radius.
    arc_path(cx, cy, rx, ry, a0, a1, rot);
    ps_write_string("CP EF\r\n");
}
