// The PostScript kind: every page becomes one self-contained PostScript program.
// A deliverable supplies its DriverInfo (constant fields already in place), its
// page size and work area, and puts these handlers into its slot table.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

struct PsProfile {
    int16_t x_max, y_max;  // device space, 0..x_max by 0..y_max
    uint8_t* work_area;    // offered to the host; the module never touches it
    int16_t work_area_size;
};

extern DriverInfo ps_info;
extern const PsProfile PS_PROFILE;

// Page frame.
uint16_t ps_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t ps_begin_band();
uint16_t ps_end_band();
uint16_t ps_close(uint16_t abort);
void ps_set_option(uint16_t number, uint16_t value);
void ps_set_clip(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

// Drawing.
void ps_toggle_path();
void ps_span(int16_t x_left, int16_t x_right, int16_t y);
void ps_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed);
void ps_arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot);
void ps_polygon(int16_t count, FarPtr<const int16_t> points);
void ps_fill_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void ps_fill_ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t rot);
void ps_fill_pie(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t a0, int16_t a1, int16_t rot);

// Grey images.
void ps_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows, int16_t dest_width, int16_t dest_height);
void ps_image_row(FarPtr<const uint8_t> row);
