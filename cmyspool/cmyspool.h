// The colour spool printers: a three-pass colour page printer fed either a
// byte-coded vector stream with an 8-colour palette, or cyan, magenta and yellow
// 1-bit planes spooled band by band to three DOS temporary files and played back
// yellow first. A deliverable supplies its profile and buffers
// (DEFINE_CMYSPOOL_MODULE) and takes its wiring of these handlers from
// cmyspool_slots.h.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/module.h"

inline constexpr uint16_t PLANE_BAND_BYTES = 6800;
inline constexpr uint8_t PLANE_COUNT = 3;  // 0 cyan, 1 magenta, 2 yellow
inline constexpr uint16_t SPOOL_PATH_BYTES = 81;
inline constexpr int16_t VECTOR_Y_OFFSET = 135;

// How a deliverable's plane files reach the printer.
enum class PlanePlayer : uint8_t {
    as_stored,   // the records byte for byte
    expanded,    // run-length rows sent as raw rows
    fixed_rows,  // every non-blank row as exactly 216 data bytes
};

struct CmyspoolProfile {
    uint8_t page_count;
    int16_t page_width[4], page_height[4];
    uint16_t spool_io_bytes;
    int16_t mask_x_limit, mask_y_limit;  // the device area's edges for the page-end masks
    PlanePlayer plane_player;
    int16_t vector_y_offset;  // added to every y the vector stream carries
};

extern const CmyspoolProfile cmyspool_profile;
extern uint8_t cmyspool_io_buffer[];  // spool_io_bytes
extern uint8_t cmyspool_planes[PLANE_COUNT][PLANE_BAND_BYTES];

#define DEFINE_CMYSPOOL_MODULE(PROFILE)                                      \
    const CmyspoolProfile cmyspool_profile = PROFILE;                        \
    DEFINE_CHANNEL_PARAMS(0, 36);                                            \
    uint8_t cmyspool_io_buffer[(PROFILE).spool_io_bytes];                    \
    uint8_t cmyspool_planes[PLANE_COUNT][PLANE_BAND_BYTES];

// Options and the module frame.
void cmyspool_set_option(uint16_t number, uint16_t value);
void cmyspool_set_option_mapped(uint16_t number, uint16_t value);
void cmyspool_set_spool_directory(int16_t id, FarPtr<const char> text);
void cmyspool_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
uint16_t cmyspool_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyspool_open_copies(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyspool_open_fixed(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyspool_open_small(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyspool_begin_band();
uint16_t cmyspool_begin_band_copies();
uint16_t cmyspool_end_band();
uint16_t cmyspool_end_band_copies();
uint16_t cmyspool_end_band_fixed();
uint16_t cmyspool_end_band_small();
uint16_t cmyspool_close(uint16_t abort);
uint16_t cmyspool_close_fixed(uint16_t abort);

// Drawing: both modes, or one of them.
void cmyspool_span(int16_t x_left, int16_t x_right, int16_t y);
void cmyspool_span_offset(int16_t x_left, int16_t x_right, int16_t y);
void cmyspool_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void cmyspool_fill_rect_offset(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void vector_polyline(int16_t count, FarPtr<int16_t> points, uint16_t closed);
void vector_fill_polygon(int16_t count, FarPtr<int16_t> points);
void vector_fill_polygon_offset(int16_t count, FarPtr<int16_t> points);
void cmyspool_begin_image(int16_t x, int16_t y, int16_t width);
void cmyspool_image_row(FarPtr<const uint8_t> row);

