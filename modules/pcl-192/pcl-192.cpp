// Deliverable pcl-192: the raster band engine with the PCL raster back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/pcl_raster.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {96, 192, 192},
    .MODE_Y_DPI = {96, 96, 192},
    .PAPER_WIDTH_TENTHS = {66, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {104, 104, 160, 110},
    .band_rows = 50,
    .row_bytes = 317,
    .plane_bytes = 50 * 317,
    .TONE_RAMP_LOW = {0, 0, 0},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 256},
    .aspect_divisor = 96,
    .channel_ticks = 90,
    .work_area_size = 7602,
    .init_string = nullptr,
    .reset_string = nullptr,
};
}  // namespace

// Column buffer: rows go out as they stand: no columns.
DEFINE_RASTER_MODULE(PROFILE, 0)

const DeviceHooks device_hooks = {
    pcl_start_job,
    empty_hook<uint8_t*>,
    pcl_restart_raster,
    pcl_emit_band,
    pcl_restore,
    nullptr,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
