/*
 * Typed calls become lists of 16-bit words passed to the module's slots through host_. Strings,
 * point lists and image rows are first placed in host buffers and travel as an offset word
 * followed by a segment word. open() also picks up the far address of the module's DriverInfo,
 * which info() and write_info() depend on, so it has to run before them.
 */
#include "driver_session.h"

#include <stdexcept>

#include "framework/driver_interface.h"

namespace emu {
namespace {
// Four bytes per point, x before y, low byte first: {1, -2} becomes 01 00 FE FF.
std::vector<uint8_t> point_bytes(const std::vector<Point>& points) {
    std::vector<uint8_t> b;
    for (const Point& p : points)
        for (int16_t v : {p.x, p.y}) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(uint16_t(v) >> 8));
        }
    return b;
}
// Keeps the two's complement bits, so -1 travels as FFFFh.
uint16_t w(int16_t v) { return uint16_t(v); }
}  // namespace

// Members are built in their declared order: host_ first because the others use it or its machine,
// the clock before the devices that take it, and the video before the camera.
DriverSession::DriverSession(const MzImage& image, uint16_t paragraph, std::filesystem::path spool_dir)
    : host_(image, paragraph),
      channel_(host_),
      clock_(host_.machine()),
      bios_data_(host_.machine(), clock_),
      keyboard_(host_.machine()),
      speaker_(host_.machine(), clock_),
      video_(host_.machine()),
      camera_(host_.machine(), clock_, video_),
      dos_(host_.machine(), std::move(spool_dir)) {}

uint16_t DriverSession::set_option(uint16_t number, uint16_t value) {
    return host_.call(slot::set_option, {number, value});
}

uint16_t DriverSession::set_string_option(int16_t id, const std::string& text) {
    host_.reset_buffers();
    HostBuffer b = host_.put_string(text);
    return host_.call(slot::set_string_option, {w(id), b.offset, b.segment});
}

uint16_t DriverSession::open() {
    host_.reset_buffers();
    HostBuffer out = host_.allocate(4);
    const uint16_t result =
        host_.call(slot::driver_open, {out.offset, out.segment, channel_.open_code(), channel_.write_code()});
    // The module stores the offset in the first word and the segment in the second. They are read
    // whatever the result code is, and 0:0 counts as no DriverInfo.
    info_far_ = {machine().read16(out.linear()), machine().read16(out.linear() + 2)};
    info_address_ = (info_far_.offset || info_far_.segment) ? linear(info_far_.segment, info_far_.offset) : 0;
    return result;
}

uint16_t DriverSession::begin_band() { return host_.call(slot::begin_band, {}); }
uint16_t DriverSession::end_band() { return host_.call(slot::end_band, {}); }
uint16_t DriverSession::close(uint16_t abort) { return host_.call(slot::driver_close, {abort}); }
void DriverSession::toggle_path() { host_.call(slot::toggle_path, {}); }

void DriverSession::set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    host_.call(slot::set_clip, {w(x_min), w(y_min), w(x_max), w(y_max)});
}
void DriverSession::draw_span(int16_t x_left, int16_t x_right, int16_t y) {
    host_.call(slot::draw_span, {w(x_left), w(x_right), w(y)});
}
// The count travels in one word, so the list must hold fewer than 65536 points. As with the other
// drawing calls, the slot's return value is dropped.
void DriverSession::draw_polyline(const std::vector<Point>& points, bool closed) {
    host_.reset_buffers();
    HostBuffer b = host_.put(point_bytes(points));
    host_.call(slot::draw_polyline, {uint16_t(points.size()), b.offset, b.segment, uint16_t(closed ? 1 : 0)});
}
void DriverSession::draw_arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end,
                             int16_t rotation) {
    host_.call(slot::draw_arc, {w(cx), w(cy), w(rx), w(ry), w(start), w(end), w(rotation)});
}
void DriverSession::fill_polygon(const std::vector<Point>& points) {
    host_.reset_buffers();
    HostBuffer b = host_.put(point_bytes(points));
    host_.call(slot::fill_polygon, {uint16_t(points.size()), b.offset, b.segment});
}
void DriverSession::fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    host_.call(slot::fill_rect, {w(x_left), w(y_low), w(x_right), w(y_high)});
}
void DriverSession::fill_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t rotation) {
    host_.call(slot::fill_ellipse, {w(cx), w(cy), w(rx), w(ry), w(rotation)});
}
void DriverSession::fill_pie(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end,
                             int16_t rotation) {
    host_.call(slot::fill_pie, {w(cx), w(cy), w(rx), w(ry), w(start), w(end), w(rotation)});
}
void DriverSession::begin_image(const std::vector<int16_t>& words) {
    std::vector<uint16_t> u(words.begin(), words.end());
    host_.call(slot::begin_image, u);
}
// Only the pointer is passed, not the length, so the row must be as long as the module expects
// from begin_image.
void DriverSession::image_row(const std::vector<uint8_t>& row) {
    host_.reset_buffers();
    HostBuffer b = host_.put(row);
    host_.call(slot::image_row, {b.offset, b.segment});
}

// Without this check, address 0 would reach the real-mode interrupt vector table.
void DriverSession::require_info() const {
    if (!info_address_) throw std::runtime_error("the module published no DriverInfo");
}

// Returns a copy made byte for byte, so DriverInfo must have the module's exact layout; changes
// reach the module only through write_info.
DriverInfo DriverSession::info() const {
    require_info();
    DriverInfo d;
    machine_ref().read(info_address_, &d, sizeof d);
    return d;
}

// Replaces the whole structure, including fields the module changed since the copy was read.
void DriverSession::write_info(const DriverInfo& d) {
    require_info();
    machine_ref().write(info_address_, &d, sizeof d);
}

}  // namespace emu
