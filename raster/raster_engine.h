// The raster band engine's slot handlers and the routines its parts share.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"
#include "raster/device_hooks.h"

// Options and open.
void raster_set_option(uint16_t number, uint16_t value);
uint16_t raster_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t raster_open_mono(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);

// Tone table: colour value -> tone level (0 = full ink, 255 = none).
extern uint8_t TONE_TABLE[256];
extern uint8_t tone_steps;
void build_tone_table(uint16_t low, uint16_t high);
uint16_t compute_tone_steps();
void setup_band_buffer(int16_t span_x_min, int16_t span_x_max, uint16_t plane_bytes, uint16_t planes,
                       uint16_t row_bytes, FarPtr<uint8_t> buffer, uint16_t dither_method, uint16_t low,
                       uint16_t high);

// Clip window, spans and rectangles.
extern ClipWindow clip_window;
void raster_set_clip(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void set_span_clip(int16_t x_min, int16_t x_max);
void raster_draw_span(int16_t x_left, int16_t x_right, int16_t y);
void raster_draw_span_mono(int16_t x_left, int16_t x_right, int16_t y);
void raster_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void raster_fill_rect_mono(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
// Clears the rows the band wrote (all of them after an open).
void clear_band_buffer();
void note_row_written(int16_t band_row);
// Forgets the cached colour, so the next span computes its levels afresh.
void invalidate_level_cache();

// Image rows.
void setup_image_rows(FarPtr<int16_t> error_rows, uint16_t row_dots, uint16_t dot_weight);
void setup_image_rows_mono(FarPtr<int16_t> error_row, uint16_t dot_weight);
void clear_image_continuation();
void raster_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows);
void raster_begin_image_mono(int16_t x, int16_t y, int16_t width, int16_t rows);
void raster_image_row(FarPtr<const uint8_t> row);
void raster_image_row_mono(FarPtr<const uint8_t> row);

// Band, page and copies loop.
uint16_t raster_begin_band();
uint16_t raster_end_band();
uint16_t raster_close(uint16_t abort);
// band_top = y_max and band_bottom one band lower, never below row 0.
void reset_band_to_page_top();
