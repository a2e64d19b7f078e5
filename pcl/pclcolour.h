// The PCL colour raster printer: three 1-bit planes (red, green, blue; 1 = that
// colour's light) drawn band by band and sent as compressed plane rows.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

struct PclColourPaper {
    int16_t width, height;  // 180-dpi dots
    const char* size_code;  // the number of the page-size command
};

// The deliverable's own tables and DriverInfo (constant fields in place).
extern const PclColourPaper PCLCOLOUR_PAGES[5];
extern DriverInfo pclcolour_info;

inline constexpr uint16_t PCLCOLOUR_BAND_BYTES = 27000;
inline constexpr uint16_t PCLCOLOUR_WORK_AREA_BYTES = 5952;

// The band's layout, set at open: rows of row_bytes, three planes of plane_bytes.
struct PclColourBand {
    uint16_t row_bytes;    // B
    uint16_t rows;         // R
    uint16_t plane_bytes;  // P = R x B
};
extern PclColourBand pclcolour_band;
extern uint8_t pclcolour_band_buffer[PCLCOLOUR_BAND_BYTES];
extern uint8_t pclcolour_work_area[PCLCOLOUR_WORK_AREA_BYTES];

void pclcolour_set_option(uint16_t number, uint16_t value);
uint16_t pclcolour_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t pclcolour_end_band();
uint16_t pclcolour_close(uint16_t abort);
void pclcolour_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void pclcolour_span(int16_t x_left, int16_t x_right, int16_t y);
void pclcolour_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void pclcolour_begin_image(int16_t x, int16_t y, int16_t width);
void put_image_plane_row(FarPtr<const uint8_t> row);

// Mode-2 rows: one plane row of row_bytes compressed into the work area and sent
// as "ESC*b", three digits of the payload length, the letter, the payload.
// Returns the bytes sent.
uint16_t compress_plane_row(const uint8_t* row, uint16_t row_bytes, char letter);
// Every row of the current band, planes red "V", green "V", blue "W".
// True when the band was white throughout (it then needs no clearing).
bool send_colour_band();
