// The block bitmap printer: the page goes out as numbered bitmap blocks of 1, 2 or
// 4 bands, each printed enlarged by the block scale; the printer makes the copies.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

inline constexpr int MONO_BAND_ROWS = 25;
inline constexpr int MONO_MAX_ROW_BYTES = 300;

// The deliverable's tables, by [paper][resolution] or [resolution].
extern const int16_t MONO_WIDTHS[3][3];   // page_x_max
extern const int16_t MONO_HEIGHTS[3][3];  // page_y_max
extern const uint8_t BANDS_PER_BLOCK[3];
extern const uint8_t BLOCK_SCALE[3];
extern const uint8_t MONO_TONE_STEPS[3];
extern const uint8_t MONO_RESOLUTION_SCALE[3];
extern const uint8_t MONO_PAPER_COMMANDS[3][11];
extern const DriverInfo MONO_INFO_TEMPLATE;

void mono_set_option(uint16_t number, uint16_t value);
uint16_t mono_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t mono_begin_band();
uint16_t mono_end_band();
uint16_t mono_close(uint16_t abort);
void mono_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void mono_span(int16_t x_left, int16_t x_right, int16_t y);
void mono_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void mono_begin_image(int16_t x, int16_t y, int16_t width);
void mono_image_row(FarPtr<const uint8_t> row);
