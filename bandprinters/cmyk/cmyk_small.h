// The small CMYK row printer: half or full resolution, two height and two width
// sets, 12-row bands (at half resolution every dot sent twice as wide and on
// every other head row), and a page end of 29 paper advances.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

// The deliverable's tables, by [set][full_resolution].
extern const int16_t SMALL_WIDTHS[2][2];
extern const int16_t SMALL_HEIGHTS[2][2];
extern const char* const SMALL_ROW_DIGITS[2];  // by width set
extern const uint8_t SMALL_RESOLUTION_SCALE[2];
extern const DriverInfo SMALL_INFO_TEMPLATE;

void cmyk_small_set_option(uint16_t number, uint16_t value);
uint16_t cmyk_small_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyk_small_end_band();
uint16_t cmyk_small_close(uint16_t abort);
