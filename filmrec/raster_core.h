// The drawing side of the port-driven film recorders: in each of a page's three
// passes the band keeps one colour component (red, green, blue) of what is
// drawn, one byte a pixel, 0 = no light.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

inline constexpr uint16_t BAND_BUFFER_BYTES = 16400;
inline constexpr uint16_t RASTER_STATE_BYTES = 24;

// Byte offsets of the RasterState fields, by recorder; NOT_IN_RECORD for a
// value the recorder keeps outside the record.
struct RasterLayout {
    uint8_t image_last, stride, height, left_skip, current_row, first_area, clip;
};
inline constexpr uint8_t NOT_IN_RECORD = 0xFF;
extern const RasterLayout RASTER_LAYOUT;  // the module's own

// Band row r (page row band_top - r) starts at r x raster_width.
extern uint8_t band_buffer[BAND_BUFFER_BYTES];
extern uint8_t raster_state[RASTER_STATE_BYTES];  // offered to the host as work_area
extern uint16_t colour_pass;                      // 0 red, 1 green, 2 blue
extern int16_t raster_width;                      // dots a row, bytes a band row

// The open's first step: no palette, RasterState as the work area, and the
// far address of info through out; the job starts at the red pass with an empty
// band and the page setup due.
void raster_publish(DriverInfo& info, FarPtr<FarAddress> out);
// Open: the colour references, the clip window 0, 0, width, height, stride,
// height and first_area; band_top and band_bottom are read from info.
void raster_open(DriverInfo& info, int16_t width, int16_t height);
// The band's band_lines rows at the top of the page.
void raster_band_at_top(DriverInfo& info, uint16_t band_lines);
// At begin_band: true once an exposure, at the first band of its red pass: the
// page setup goes before that band.
bool raster_setup_due();
enum class BandEnd : uint8_t { next_band, next_pass, exposure_done };
// After a band was sent: the band moves band_lines rows down (next_band), or,
// when it reached the page bottom, goes back to the top of the page (first_area
// 1) for the next colour pass; after the blue pass the exposure is done: the
// red pass comes next and one copy is taken (copies 0 exposes once).
BandEnd raster_end_band(DriverInfo& info, uint16_t band_lines);
void clear_band_buffer();
// For a writer of band_buffer other than the drawing slots: the band is no
// longer known to be blank.
void band_buffer_used();
// The band's blank start: how many of its first rows x raster_width bytes are 0
// (all of them for a blank band, which then needs no clearing). Nothing drawn
// since the last clearing: all, without a look.
uint16_t blank_band_bytes(uint16_t rows);
// Of those, the ones in band row r.
uint16_t blank_row_bytes(uint16_t blank, uint16_t r);
// The host's first_area flag and the page height as the record holds them.
void raster_set_height(int16_t height);

// Slots 9, 10, 14, 17 and 18.
void raster_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void rgb_band_fill_span(int16_t x_left, int16_t x_right, int16_t y);
void rgb_band_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void rgb_band_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows);
void rgb_band_image_row(FarPtr<const uint8_t> row);
