// The span and rectangle slots: one clipping rule, then the vector packet or
// the halftoned planes.
#include "cmyspool_state.h"

namespace {
// The span's tests in page coordinates, and its ends cut to the clip window.
bool clip_span(int16_t& x_left, int16_t& x_right, int16_t y) {
    const ClipWindow& c = cmyspool.clip;
    if (y < cmyspool_info.band_bottom || y > cmyspool_info.band_top) return false;
    if (c.x_max < x_left || c.x_min > x_right || x_right < x_left) return false;
    if (x_left < c.x_min) x_left = c.x_min;
    if (x_right > c.x_max) x_right = c.x_max;
    return true;
}

void span(int16_t x_left, int16_t x_right, int16_t y, int16_t y_offset) {
    if (!clip_span(x_left, x_right, y)) return;
    if (cmyspool.raster_mode == 0) {
        vector_span(x_left, x_right, y, y_offset);
        return;
    }
    // Raster mode has no masks: the window's y limits apply here, and the ends
    // stay inside the page row whatever window the host set.
    if (y < cmyspool.clip.y_min || y > cmyspool.clip.y_max) return;
    if (x_left < 0) x_left = 0;
    if (x_right > cmyspool.page_width - 1) x_right = (int16_t)(cmyspool.page_width - 1);
    if (x_left > x_right) return;
    raster_span(x_left, x_right, y);
}

void fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high, int16_t y_offset) {
    if (cmyspool.raster_mode == 0) {
        vector_fill_rect(x_left, y_low, x_right, y_high, y_offset);
        return;
    }
    // Rows outside the band would only be dropped one by one.
    const int low = y_low > cmyspool_info.band_bottom ? y_low : cmyspool_info.band_bottom;
    const int high = y_high < cmyspool_info.band_top ? y_high : cmyspool_info.band_top;
    for (int y = low; y <= high; ++y) span(x_left, x_right, (int16_t)y, 0);
}
}  // namespace

void cmyspool_span(int16_t x_left, int16_t x_right, int16_t y) { span(x_left, x_right, y, 0); }
void cmyspool_span_offset(int16_t x_left, int16_t x_right, int16_t y) { span(x_left, x_right, y, VECTOR_Y_OFFSET); }

void cmyspool_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect(x_left, y_low, x_right, y_high, 0);
}
void cmyspool_fill_rect_offset(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect(x_left, y_low, x_right, y_high, VECTOR_Y_OFFSET);
}
