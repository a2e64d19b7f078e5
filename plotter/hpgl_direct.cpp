// Direct plotting: every primitive is plotted as it arrives, with the pen of the
// current pass; the host renders each copy once per pen it uses. Filled areas get
// outlines, rectangles also a hatch of horizontal lines.
#include "framework/channel.h"
#include "hpgl.h"
#include "send_command.h"

namespace {
SegmentRecord work_record;

constexpr uint8_t NO_NEXT_PEN = 0xFF;

bool white_dropped() { return current_pen() == WHITE_PEN && hpgl_settings.outline_mode == 0; }

void plot(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    work_record.x1 = x1;
    work_record.y1 = y1;
    work_record.x2 = x2;
    work_record.y2 = y2;
    work_record.pen = current_pen();
    work_record.line_style = hpgl_info.line_style;
    plot_segment(work_record);
}

// A list of no points plots nothing (a closed one would read before the list).
void plot_point_list(uint16_t n, FarPtr<const int16_t> points, uint16_t closed) {
    if (!point_list_usable(n, points)) return;
    for (uint16_t i = 0; i + 1 < n; ++i)
        plot(points.get(2 * i), points.get(2 * i + 1), points.get(2 * i + 2), points.get(2 * i + 3));
    if (closed == 1) plot(points.get(2 * (n - 1)), points.get(2 * (n - 1) + 1), points.get(0), points.get(1));
}

void note_path_primitive() {
    if (path_state == PATH_OPENED) path_state = PATH_ACCUMULATING;
}
}  // namespace

uint16_t hpgl_direct_begin_band() {
    uint16_t result = 0;
    if (hpgl_info.colour_green == 0) {
        send_scaling_points();
        send_clip_window();
        send_user_scale();
        result = 2;
    }
    hpgl_info.colour_blue = NO_NEXT_PEN;
    return result;
}

uint16_t hpgl_direct_end_band() {
    DriverInfo& d = hpgl_info;
    if (d.colour_blue != NO_NEXT_PEN) {
        d.colour_green = d.colour_blue;
        d.colour_red = d.colour_blue;
        return 1;
    }
    send_command("PUSP;");
    reset_plotter_state();
    // copies 0 plots one copy, as the spool mode does.
    if (d.copies != 0) d.copies = (uint8_t)(d.copies - 1);
    d.colour_red = d.colour_green = d.colour_blue = 0;
    return d.copies != 0 ? 1 : 0;
}

uint16_t hpgl_direct_close(uint16_t abort) {
    send_plot_end();
    channel_close(abort);
    return 0;
}

void hpgl_direct_toggle_path() { path_state = path_state == PATH_NONE ? PATH_OPENED : PATH_NONE; }

void hpgl_direct_span(int16_t xl, int16_t xr, int16_t y) {
    if (white_dropped()) return;
    plot(xl, y, xr, y);
}

void hpgl_direct_polyline(uint16_t n, FarPtr<const int16_t> points, uint16_t closed) {
    note_path_primitive();
    if (white_dropped()) return;
    plot_point_list(n, points, closed);
}

void hpgl_direct_polygon(uint16_t n, FarPtr<const int16_t> points) {
    note_path_primitive();
    plot_point_list(n, points, 1);
}

void hpgl_direct_rect(int16_t xl, int16_t yl, int16_t xr, int16_t yh) {
    if (white_dropped()) return;
    if (current_pen() != WHITE_PEN && hpgl_settings.outline_mode == 0) {
        const int16_t lo = yl < yh ? yl : yh, hi = yl < yh ? yh : yl;
        // 32-bit steps, so a rectangle reaching y 32767 still ends.
        for (int32_t y = lo; y < hi; y += hpgl_info.min_line_width) plot(xl, (int16_t)y, xr, (int16_t)y);
    }
    plot(xl, yl, xr, yl);
    plot(xr, yl, xr, yh);
    plot(xr, yh, xl, yh);
    plot(xl, yh, xl, yl);
}
