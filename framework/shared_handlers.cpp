#include "shared_handlers.h"

#include "far_memory.h"

namespace {
// file_create_unique appends a name of up to 12 characters and its zero.
constexpr uint16_t UNIQUE_NAME_BYTES = 13;
}  // namespace

uint16_t spool_status_check(uint16_t status_word) { return status_word != 0 ? 1 : 0; }

void set_spool_directory(int16_t id, FarPtr<const char> text, FarPtr<char> directory, uint16_t size) {
    if (id != -1 || size <= UNIQUE_NAME_BYTES) return;
    // Look for the end of the text only as far as it could still fit, so a long
    // or unterminated text is neither stored nor read on and on.
    const uint16_t longest = (uint16_t)(size - UNIQUE_NAME_BYTES);
    for (uint16_t length = 0; length <= longest; ++length) {
        if (text.get(length) == 0) {
            far_string_copy(directory, text);
            return;
        }
    }
}

void set_clip_window(FarPtr<ClipWindow> clip, int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    clip.set({x_min, y_min, x_max, y_max});
}

void fill_rect_by_spans(const ClipWindow& clip, int16_t band_bottom, int16_t band_top, int16_t x_left, int16_t y_low,
                        int16_t x_right, int16_t y_high, void (*draw_span)(int16_t, int16_t, int16_t)) {
    if (y_low < clip.y_min) y_low = clip.y_min;
    if (y_low < band_bottom) y_low = band_bottom;
    if (y_high > clip.y_max) y_high = clip.y_max;
    if (y_high > band_top) y_high = band_top;
    // A 32-bit counter: a band that reaches 32767 must not wrap the loop.
    for (int y = y_low; y <= y_high; ++y) draw_span(x_left, x_right, (int16_t)y);
}

void begin_image_rows(ImageRowState& state, int16_t x, int16_t y, int16_t width, int16_t band_top,
                      int16_t band_bottom, uint16_t row_stride, uint16_t buffer_offset) {
    const int last_dot = (int)x + width - 1;
    state.dest = (uint16_t)((uint16_t)(band_top - y) * row_stride + buffer_offset + (uint16_t)x / 8);
    state.first_mask = (uint8_t)(0xFF >> (x & 7));
    state.last_mask = (uint8_t) ~(0xFF >> ((last_dot & 7) + 1));
    state.middle_count = (uint16_t)(last_dot / 8 - x / 8);
    state.plane = 0;
    state.row = (int16_t)(band_top - y);
    const int rows = (int)band_top - band_bottom + 1;
    state.rows = (int16_t)(rows > 0 ? rows : 0);
    if (width <= 0 || x < 0 || x / 8 >= (int)row_stride) {
        state.rows = 0;
    } else if (x / 8 + state.middle_count >= row_stride) {
        // Cut at the end of the band row rather than run into the next one.
        state.middle_count = (uint16_t)(row_stride - 1 - x / 8);
        state.last_mask = 0xFF;
    }
}

void empty_routine() {}
