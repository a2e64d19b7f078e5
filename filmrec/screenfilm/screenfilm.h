// The screen film recorder: a camera on a serial line photographs the 640 x 200
// two-colour screen through colour filters. Pages are collected in three 8-bit
// planes, spooled band by band to one file per colour, and exposed at the page
// end level by level (exposure.cpp) with the camera commands of camera.cpp.
#pragma once
#include <stdint.h>

#include "bandprinters/spool_row_record.h"
#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"

inline constexpr uint16_t FILM_ROW_PIXELS = 640;
inline constexpr int16_t FILM_BAND_ROWS = 5;
inline constexpr uint16_t FILM_PLANE_BYTES = FILM_BAND_ROWS * FILM_ROW_PIXELS;
inline constexpr uint16_t FILM_COLOURS = 3;  // red, green, blue
inline constexpr uint16_t FILM_LEVELS = 256;
inline constexpr uint16_t SCREENFILM_WORK_BYTES = 3000;
inline constexpr uint16_t EXPOSURE_POINTS = 16;
inline constexpr uint16_t OPERATOR_PROMPT_MESSAGE = 53;
// Driver error numbers of a failed open (and then of its close).
inline constexpr uint16_t STATUS_PLANE_FILE = 5, STATUS_DISK_FULL = 6, STATUS_NO_SERIAL_PORT = 7;

// The deliverable's tables.
struct LineMode {
    int16_t page_rows;
    int16_t aspect_x, aspect_y;
    uint8_t resolution_scale;
};
inline constexpr uint16_t LINE_MODE_COUNT = 2;
extern const LineMode LINE_MODES[LINE_MODE_COUNT];

// Exposure times at levels 0, 17, ..., 255, point-major: red, green, blue.
struct FilmCurve {
    int16_t points[EXPOSURE_POINTS][FILM_COLOURS];
};
// flip: the first page row goes to the bottom screen line. command_set 1: start
// "S", finish "T" and a short wait; 0: start "D", no finish.
struct FilmHandling {
    uint8_t flip;
    uint8_t command_set;
};
inline constexpr uint16_t FILM_TYPE_COUNT = 4;
extern const FilmCurve FILM_TYPES[FILM_TYPE_COUNT];
extern const FilmHandling FILM_HANDLING[FILM_TYPE_COUNT];

// Module state.
extern DriverInfo screenfilm_info;
extern uint16_t com_index, film_type, line_mode, status, prompt_before_exposure;
extern uint8_t band_planes[FILM_COLOURS * FILM_PLANE_BYTES];  // also the plane files' read buffer
extern uint8_t used_levels[FILM_COLOURS][FILM_LEVELS];
extern uint8_t work_buffer[SCREENFILM_WORK_BYTES];
extern int16_t plane_handles[FILM_COLOURS];
extern int16_t exposure_table[FILM_COLOURS][FILM_LEVELS];
extern uint8_t level_lut[FILM_COLOURS][FILM_LEVELS];

inline bool four_hundred_rows() { return LINE_MODES[line_mode].page_rows == 400; }
template <class T> inline FarPtr<T> near_far(T* p) { return FarPtr<T>::near(p); }

// Slots.
uint16_t screenfilm_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t screenfilm_end_band();
uint16_t screenfilm_close(uint16_t abort);
void screenfilm_set_option(uint16_t number, uint16_t value);
void screenfilm_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void screenfilm_span(int16_t x_left, int16_t x_right, int16_t y);
void screenfilm_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void screenfilm_begin_image(int16_t x, int16_t y_top, int16_t width);
void screenfilm_image_row(FarPtr<const uint8_t> row);

// Exposure.
void build_exposure_tables();
uint16_t camera_finish();
uint16_t expose_page();

// Camera line and keyboard.
void serial_open(uint16_t port);
uint16_t camera_command(char letter, int16_t argument);
void format_decimal(FarPtr<char> destination, int16_t n);
uint16_t get_key();
uint16_t esc_pending();

// Operator messages from init.err; 1 when the key pressed was Esc.
uint16_t show_message(uint16_t n);
