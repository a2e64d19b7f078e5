// The RGB row printer on a serial line: 632-dot rows of three 1-bit light planes
// (red, green, blue), drawn in bands of 10 rows and sent one row command a row.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

inline constexpr int16_t RGB_PAGE_X_MAX = 631;
inline constexpr uint16_t RGB_ROW_BYTES = 79;
inline constexpr int16_t RGB_BAND_ROWS = 10;
inline constexpr uint16_t RGB_PLANE_BYTES = RGB_BAND_ROWS * RGB_ROW_BYTES;

// The deliverable's tables.
extern const uint8_t RGB_INIT[12];
extern const char RGB_PAGE_LENGTH_COMMANDS[2][3];
extern const int16_t RGB_PAGE_Y_MAX[2];
extern const uint8_t RGB_ROW_HEADER[10];
extern const DriverInfo RGB_INFO_TEMPLATE;

void rgb_set_option(uint16_t number, uint16_t value);
uint16_t rgb_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t rgb_begin_band();
uint16_t rgb_end_band();
uint16_t rgb_close(uint16_t abort);
void rgb_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void rgb_span(int16_t x_left, int16_t x_right, int16_t y);
void rgb_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void rgb_begin_image(int16_t x, int16_t y, int16_t width);
void rgb_image_row(FarPtr<const uint8_t> row);
