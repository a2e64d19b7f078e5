// The constant record that makes one raster printer module out of the shared band
// engine: resolutions, papers, band geometry, tone ramps and dot weights. Each
// deliverable's own file defines `raster_profile` (see raster_module.h).
#pragma once
#include <stdint.h>

struct RasterProfile {
    uint16_t planes;  // 4: K, C, M, Y; 1: K only
    uint16_t MODE_X_DPI[3];  // by resolution_mode
    uint16_t MODE_Y_DPI[3];
    uint16_t PAPER_WIDTH_TENTHS[4];  // printable size by paper_index; 0 x 0 = not offered
    uint16_t PAPER_HEIGHT_TENTHS[4];
    uint16_t band_rows;
    uint16_t row_bytes;    // row_bytes x 8 = row_dots, the widest page in dots or more
    uint16_t plane_bytes;  // band_rows x row_bytes
    uint16_t TONE_RAMP_LOW[3];
    uint16_t TONE_RAMP_HIGH[3];
    uint16_t DOT_WEIGHT[3];  // a printed dot counts as 256 - DOT_WEIGHT in image diffusion
    uint16_t aspect_divisor;
    uint16_t channel_ticks;
    uint16_t work_area_size;  // 3 x the widest page in dots
    // NUL-terminated strings of the default hooks send_init_string and
    // restore_device; null in the modules whose back end has its own.
    const char* init_string;
    const char* reset_string;

    constexpr uint16_t row_dots() const { return (uint16_t)(row_bytes * 8); }
};

extern const RasterProfile raster_profile;
