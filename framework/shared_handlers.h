// Slot handlers that many kinds share, over each kind's own variables.
#pragma once
#include <stdint.h>

#include "driver_interface.h"
#include "far_ptr.h"

struct ClipWindow {
    int16_t x_min, y_min, x_max, y_max;  // inclusive
};

struct ImageRowState {
    uint16_t dest;        // offset of the current row's first byte in the band buffer
    uint8_t first_mask;   // dots of the first byte that belong to the image
    uint8_t last_mask;    // dots of the last byte that belong to the image
    uint16_t middle_count;  // bytes after the first one that a row covers
    uint16_t plane;       // plane counter of the three-call row formats
    // Where the current row lies in the band buffer (0 = band_top) and how many
    // rows the buffer holds; rows is 0 for an image that stores nothing (width 0
    // or less, x negative or past the row). Row handlers store a row only when
    // image_row_in_band() and step with next_image_row().
    int16_t row;
    int16_t rows;
};

inline bool image_row_in_band(const ImageRowState& s) { return s.row >= 0 && s.row < s.rows; }
inline void next_image_row(ImageRowState& s, uint16_t row_stride) {
    s.dest = (uint16_t)(s.dest + row_stride);
    ++s.row;
}

// A list of at least one point (x, y words) that lies in its segment: the host
// cannot have passed any other, so nothing of another is read.
inline bool point_list_usable(int32_t count, FarPtr<const int16_t> points) {
    return count >= 1 && (uint32_t)points.offset + 4 * (uint32_t)count <= 0x10000;
}

uint16_t spool_status_check(uint16_t status_word);
// Stores text into the directory buffer (size bytes) when id is -1; a text that
// would leave no room for the 13 bytes DOS appends keeps the previous directory.
void set_spool_directory(int16_t id, FarPtr<const char> text, FarPtr<char> directory, uint16_t size);
void set_clip_window(FarPtr<ClipWindow> clip, int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
// Draws the rectangle as one span per row inside the clip window and the band.
void fill_rect_by_spans(const ClipWindow& clip, int16_t band_bottom, int16_t band_top, int16_t x_left, int16_t y_low,
                        int16_t x_right, int16_t y_high, void (*draw_span)(int16_t, int16_t, int16_t));
// The band buffer holds rows band_top down to band_bottom, row_stride bytes each,
// from buffer_offset; a row that would run past its end is cut at the row's end.
void begin_image_rows(ImageRowState& state, int16_t x, int16_t y, int16_t width, int16_t band_top,
                      int16_t band_bottom, uint16_t row_stride, uint16_t buffer_offset);
void empty_routine();
