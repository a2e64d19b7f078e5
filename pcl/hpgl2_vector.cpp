// The PCL5 vector personality: the page is one band; every primitive goes out at
// once as HP-GL/2 text with its line type, pen width and grey shading.
#include "framework/channel.h"
#include "pcl5.h"
#include "plotter/send_command.h"

namespace {

// Shading percentages by grey >> 4 (0 = black).
const uint8_t GREY_PERCENT[16] = {100, 90, 90, 70, 70, 45, 45, 25, 25, 15, 15, 5, 5, 2, 2, 0};

// A setter sends its command only when its argument differs from the cache.
struct AttributeCache {
    int16_t style, width, grey;
} cache;

enum : uint16_t { NO_PATH = 0, PATH_OPENED = 1, PATH_POLYGON_SENT = 2 };
uint16_t compound_path;  // persists across pages

int16_t work_points[10];  // a rectangle's five points, or a span's two

void forget_attributes() { cache = {-1, -1, NO_POSITION}; }

uint8_t grey_now() { return pcl5_info.colour_red; }

void set_line_type(int16_t style) {
    if (style == cache.style) return;
    if (style > 8) style = (int16_t)(style % 9);
    send_command("LT;");  // lines are always solid
    send_command("LA1,1,2,4;");
    cache.style = style;
}

void set_pen_width(int16_t width) {
    if (width == cache.width) return;
    const int16_t whole = (int16_t)(width / 15);
    int16_t hundredths = (int16_t)((width % 15) * 100 / 15);
    if (whole == 0 && hundredths < 15) hundredths = 15;
    send_command(hundredths < 10 ? "WU;PW%d.0%d;" : "WU;PW%d.%d;", whole, hundredths);
    cache.width = width;
}

void set_line_grey(int16_t grey) {
    if (grey == cache.grey) return;
    send_command("SV1,%d;", GREY_PERCENT[grey >> 4]);
    cache.grey = grey;
}

// Points 1 .. count - 1 as "x,y," pairs, then point 0 again when closed.
void send_points(int16_t count, FarPtr<const int16_t> points, uint16_t closed) {
    for (int16_t i = 1; i < count; ++i) send_command("%d,%d,", points.get(2 * i), points.get(2 * i + 1));
    if (closed) send_command("%d,%d,", points.get(0), points.get(1));
}

void send_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed, int16_t style, int16_t width,
                   int16_t grey) {
    if (count < 1) return;
    set_line_type(style);
    set_pen_width(width);
    set_line_grey(grey);
    send_command("PU%d,%d;PD", points.get(0), points.get(1));
    send_points(count, points, closed);
    send_command(";PU;");
}

void send_filled_polygon(int16_t count, FarPtr<const int16_t> points, uint16_t closed, int16_t grey) {
    if (count < 1) return;
    send_command("SP1");
    send_command("PU%d,%d;PM0;PD", points.get(0), points.get(1));
    send_points(count, points, closed);
    send_command(";PM2;FT10,%d;FP;", GREY_PERCENT[grey >> 4]);
}

// Nothing ends a sub-polygon's list: the next "PM1" or the fill's "PM2" does.
void send_path_polygon(int16_t count, FarPtr<const int16_t> points, uint16_t closed) {
    if (count < 1) return;
    if (compound_path == PATH_OPENED) {
        compound_path = PATH_POLYGON_SENT;
        send_command("PU%d,%d;PM0;PD", points.get(0), points.get(1));
    } else {
        send_command("PM1;");
        send_command("PU%d,%d;PD", points.get(0), points.get(1));
    }
    send_points(count, points, closed);
}

void send_path_fill(int16_t grey) { send_command("PM2;FT10,%d;FP;", GREY_PERCENT[grey >> 4]); }

// A compound path still open at the page end is ended there, filled once a
// sub-polygon went out, so the next page does not start inside it.
void finish_compound_path() {
    if (compound_path == PATH_POLYGON_SENT) send_path_fill(grey_now());
    compound_path = NO_PATH;
}

FarPtr<const int16_t> work_list() { return FarPtr<int16_t>::near(work_points); }

}  // namespace

uint16_t hpgl2_begin_band() {
    const DriverInfo& info = pcl5_info;
    const ClipWindow& clip = pcl5_clip;
    send_command(pcl5_paper().size_command, ESC);
    send_command("%c*t%dR", ESC, pcl5_dpi());
    send_command("%c*v1N", ESC);
    send_command("%c*v1O", ESC);
    send_command("%c&l0O%c%%0B", ESC, ESC);
    send_command("IN;SP1;PU;");
    send_command("TR0;");
    send_command("SC0,%d,0,%d;", info.x_max, info.y_max);
    send_command("IW%d,%d,%d,%d;", clip.x_min, clip.y_min, clip.x_max, clip.y_max);
    forget_attributes();
    return 0;
}

uint16_t hpgl2_end_band() {
    hpgl2_finish_image();
    finish_compound_path();
    send_command("PU;SP;IN;");
    send_command("%c%%A", ESC);
    send_command("%c&l%dX", ESC, pcl5_info.copies);
    send_command("\x0c");
    cache.grey = NO_POSITION;
    return 0;  // the printer makes the copies
}

uint16_t hpgl2_close(uint16_t abort) {
    hpgl2_finish_image();
    if (abort != 0) send_command("%cE", ESC);
    channel_close(abort);
    return 0;
}

void hpgl2_toggle_path() {
    if (compound_path == NO_PATH) {
        compound_path = PATH_OPENED;
        return;
    }
    if (compound_path == PATH_POLYGON_SENT) send_path_fill(grey_now());
    compound_path = NO_PATH;
}

void hpgl2_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed) {
    if (!point_list_usable(count, points)) return;
    send_polyline(count, points, closed, pcl5_info.line_style, pcl5_info.line_width, grey_now());
}

void hpgl2_polygon(int16_t count, FarPtr<const int16_t> points) {
    if (!point_list_usable(count, points)) return;
    // "PM1" and "PM2" close a path's sub-polygons.
    if (compound_path == NO_PATH) send_filled_polygon(count, points, 1, grey_now());
    else send_path_polygon(count, points, 0);
}

void hpgl2_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    const int16_t list[10] = {x_left, y_low, x_right, y_low, x_right, y_high, x_left, y_high, x_left, y_low};
    for (int i = 0; i < 10; ++i) work_points[i] = list[i];
    send_filled_polygon(5, work_list(), 0, grey_now());
}

void hpgl2_span(int16_t x_left, int16_t x_right, int16_t y) {
    work_points[0] = x_left;
    work_points[1] = y;
    work_points[2] = x_right;
    work_points[3] = y;
    send_polyline(2, work_list(), 0, pcl5_info.line_style, pcl5_info.line_width, grey_now());
}
