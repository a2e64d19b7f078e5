// The module's variables, shared by the colour spool sources.
#pragma once
#include <stdint.h>

#include "cmyspool.h"
#include "cmyspool/row_record.h"
#include "framework/shared_handlers.h"

inline constexpr int16_t STATUS_SPOOL_CREATE_FAILED = 2;
inline constexpr int16_t STATUS_SPOOL_WRITE_FAILED = 3;

struct CmyspoolState {
    int16_t status;
    int16_t raster_mode;  // the mode of the job, latched at open
    int16_t page_width, page_height;
    int16_t bytes_per_row, rows_per_band;
    ClipWindow clip;
    char spool_paths[PLANE_COUNT][SPOOL_PATH_BYTES];
    int16_t spool_handles[PLANE_COUNT];  // > 0: a file this job created; else none
    int16_t image_column, image_byte_count;
    uint8_t image_first_keep, image_last_keep;
    int16_t image_y, image_plane;
    int16_t copies_armed;
};

extern CmyspoolState cmyspool;
extern DriverInfo cmyspool_info;

// Vector stream (vector_stream.cpp).
void send_vector_start();  // VECTOR_PREFIX and the start packet
void send_vector_open();   // the same and the colour code, at open
void vector_span(int16_t x_left, int16_t x_right, int16_t y, int16_t y_offset);
void vector_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high, int16_t y_offset);
void mask_outside_clip(int16_t y_offset);
void send_end_page();
void send_end_job();
// Counts `copies` down in 8 bits; true when another copy follows.
bool vector_copies_remain();

// Raster planes (raster_planes.cpp).
void clear_planes();
void raster_span(int16_t x_left, int16_t x_right, int16_t y);

// Plane spool and playback (plane_spool.cpp, plane_players.cpp).
// Spools the current band of the three planes; false after a write fault
// (status set).
bool spool_plane_rows(RowMargin margin);
void play_spooled_page();
// The raster end_band; rearm_copies arms the copies command after playback.
uint16_t raster_end_band(RowMargin margin, bool rearm_copies);
void play_plane_stored(int16_t handle);
void play_plane_expanded(int16_t handle);
void play_plane_fixed_rows(int16_t handle);
// The row scratch of the players: the idle planes while a page is played.
inline uint8_t* player_scratch() { return cmyspool_planes[0]; }
