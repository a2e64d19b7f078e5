// The PCL5 printer: one module, two personalities chosen by option 3 before the
// open. The vector one sends every primitive as HP-GL/2 text at once, the raster
// one halftones into 80-row bands and sends PCL raster rows.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"

struct Pcl5Paper {
    int16_t width, height;      // printable area in 300-dpi dots
    const char* size_command;   // "%c" takes the escape byte
};

// The deliverable's own tables and DriverInfo (constant fields in place).
extern const Pcl5Paper PCL5_PAGES[3];
extern DriverInfo pcl5_info;

inline constexpr char ESC = 0x1B;
inline constexpr int16_t PCL5_BAND_ROWS = 80;
inline constexpr uint16_t PCL5_ROW_BYTES = 300;  // 2400 dots at both resolutions
inline constexpr int16_t PCL5_LAST_DOT = 2399;
inline constexpr uint16_t PCL5_WORK_AREA_BYTES = 4200;

enum class Pcl5Personality : uint16_t { vector = 0, raster_300 = 1, raster_150 = 2 };

struct Pcl5Settings {
    uint16_t speed_code = 0;
    uint16_t paper = 0;
    Pcl5Personality personality = Pcl5Personality::vector;
    int16_t divisor = 1;  // the resolution is 300 / divisor dpi
    uint16_t dither = 0;  // 0 clustered, 1 dispersed, 2 random
};
extern Pcl5Settings pcl5_settings;
extern ClipWindow pcl5_clip;  // all 0 until the host sets it; no open resets it

inline const Pcl5Paper& pcl5_paper() { return PCL5_PAGES[pcl5_settings.paper]; }
inline uint16_t pcl5_dpi() { return (uint16_t)(300 / pcl5_settings.divisor); }

void pcl5_set_option(uint16_t number, uint16_t value);
void pcl5_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
uint16_t pcl5_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t pcl5_raster_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);

// Vector personality.
uint16_t hpgl2_begin_band();
uint16_t hpgl2_end_band();
uint16_t hpgl2_close(uint16_t abort);
void hpgl2_toggle_path();
void hpgl2_span(int16_t x_left, int16_t x_right, int16_t y);
void hpgl2_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed);
void hpgl2_polygon(int16_t count, FarPtr<const int16_t> points);
void hpgl2_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void hpgl2_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows);
void hpgl2_image_row(FarPtr<const uint8_t> row);
// An image still owed rows leaves PCL raster and goes back to HP-GL/2.
void hpgl2_finish_image();

// Raster personality.
extern uint8_t pcl5_band_buffer[PCL5_BAND_ROWS * PCL5_ROW_BYTES];  // row 0 = band_bottom, 1 = ink
uint16_t pcl5_raster_begin_band();
uint16_t pcl5_raster_end_band();
uint16_t pcl5_raster_close(uint16_t abort);
void pcl5_raster_span(int16_t x_left, int16_t x_right, int16_t y);
void pcl5_raster_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed);
void pcl5_raster_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void pcl5_raster_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows);
void pcl5_raster_image_row(FarPtr<const uint8_t> row);
uint8_t dither_random_byte();
