// The contract between the raster band engine and a printer back end.
//
// The engine calls the back end only through the six hooks of `DeviceHooks`; each
// deliverable binds them once, in its own file (modules/<name>/<name>.cpp):
//
//     const DeviceHooks device_hooks = {send_init_string, empty_hook<uint8_t*>, ...};
//
// When the engine calls each hook:
//   device_init           once per job, at the end of driver_open, after channel_open
//                         and before the band buffer is first cleared.
//   device_copies(c)      on the first band of every page (band_top = y_max), before
//                         device_paper; c is the address of DriverInfo's `copies`
//                         byte, which the hook may read and write (set it to 1 when the
//                         printer makes the copies itself).
//   device_paper(p)       right after device_copies, with the current paper_index.
//   device_emit_band      first thing in every end_band: turn the current band into
//                         device bytes. The buffer is cleared and the band moved after.
//                         An empty band (right_extent = -1) is emitted too.
//   device_restore        in driver_close, after the abort form feed (if any) and
//                         before channel_close.
//   device_select_colour  plane 0..3 = K, C, M, Y. The engine calls it only from the
//                         default restore_device (with 0); colour back ends call it
//                         themselves for each plane they print. Null where the back
//                         end has no such operation (nothing may call it then).
//
// The engine sends the page's form feed (0x0C) itself after the bottom band.
//
// What a back end may read, and nothing else of the engine: `raster_band` (the
// band buffer and its layout, right_extent), `driver_info` band_top, band_bottom
// and y_max, `raster_profile`, x_resolution() / y_resolution(), the copies byte
// through device_copies, paper_index through device_paper or `raster_settings`,
// and its column buffer from raster_buffers(). All device bytes go through
// channel_write; numbers in text form through format_to_buffer.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"
#include "raster/raster_profile.h"

struct DeviceHooks {
    void (*device_init)();
    void (*device_copies)(uint8_t* copies);
    void (*device_paper)(uint16_t paper_index);
    void (*device_emit_band)();
    void (*device_restore)();
    void (*device_select_colour)(uint16_t plane);
};

// Defined by each deliverable's file.
extern const DeviceHooks device_hooks;

// The framework's empty_routine in the shape of any hook: binds "empty" hooks.
template <class... A> void empty_hook(A...) { empty_routine(); }

// The default hooks most dot-matrix back ends bind (strings from raster_profile).
void send_init_string();  // device_init: raster_profile.init_string
void restore_device();    // device_restore: device_select_colour(0), then reset_string

// Band buffer layout: plane k (K, C, M, Y) starts at byte k x plane_bytes; a plane
// is band_rows rows of row_bytes bytes; band row r is page row band_top - r, so
// row 0 is the band's top row; in a row, byte c holds dots x = 8c .. 8c + 7, bit 7
// the leftmost; a set bit is ink.
struct RasterBand {
    int16_t span_x_min;  // x range that spans and image rows are clipped to
    int16_t span_x_max;
    uint16_t plane_bytes;
    uint16_t planes;
    uint16_t row_bytes;
    FarPtr<uint8_t> buffer;  // the band buffer, plane 0 first
    int16_t right_extent;    // highest byte column written in this band; -1 = empty band
    uint16_t dither_method;  // 0 ordered pattern, else random
    // What this band wrote: band rows first..last (none when first > last), and
    // bit k set for plane k when it may hold ink. The band clear and the back
    // ends' strips skip the rest.
    int16_t first_row_written, last_row_written;
    uint8_t inked_planes;
};
extern RasterBand raster_band;

// The module's published record: band_top / band_bottom are the current band,
// inclusive page rows (y = 0 at the bottom of the page, y_max at the top).
extern DriverInfo driver_info;

// The options, as set_option left them (read by the open; only x_resolution,
// y_resolution and paper_index are read again after it).
struct RasterSettings {
    uint16_t speed_code;       // UART divisor, 12 at load
    uint16_t resolution_mode;  // 0..2
    uint16_t paper_index;      // 0..3
    uint16_t dither_method;    // 0 ordered, else random
};
extern RasterSettings raster_settings;

uint16_t x_resolution();  // MODE_X_DPI[resolution_mode]
uint16_t y_resolution();  // MODE_Y_DPI[resolution_mode]
uint16_t page_width_dots();
uint16_t page_height_dots();

// The module's static buffers, wherever its file placed them. Segment words are
// relocated at load, so this is a function, not a constant.
struct RasterBuffers {
    FarPtr<uint8_t> band;        // planes x plane_bytes bytes
    FarPtr<int16_t> error_rows;  // planes x row_dots entries (image diffusion)
    FarPtr<uint8_t> column;      // the back end's transposer output; null if it has none
    uint16_t column_bytes;       // size of `column`
    FarPtr<uint8_t> work_area;   // work_area_size bytes offered to the host
};
RasterBuffers raster_buffers();  // defined by each deliverable's file

// Strip geometry helpers for the emit hooks.
inline uint16_t band_row_count() { return (uint16_t)(driver_info.band_top - driver_info.band_bottom + 1); }
inline FarPtr<uint8_t> band_plane(uint16_t plane) {
    return raster_band.buffer + (uint16_t)(plane * raster_band.plane_bytes);
}
// The right_extent to transpose a plane's strips to: -1 for a plane this band
// left blank.
inline int16_t plane_extent(uint16_t plane) {
    return (raster_band.inked_planes >> plane) & 1 ? raster_band.right_extent : (int16_t)-1;
}
// Band row `row` (0 = band_top) of one plane.
inline FarPtr<uint8_t> band_row(uint16_t plane, uint16_t row) {
    return band_plane(plane) + (uint16_t)(row * raster_band.row_bytes);
}
