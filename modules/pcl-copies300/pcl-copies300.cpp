// Deliverable pcl-copies300: the raster band engine with the PCL raster back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/pcl_raster.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {75, 150, 300},
    .MODE_Y_DPI = {75, 150, 300},
    .PAPER_WIDTH_TENTHS = {80, 80, 77, 77},
    .PAPER_HEIGHT_TENTHS = {97, 127, 107, 107},
    .band_rows = 50,
    .row_bytes = 300,
    .plane_bytes = 50 * 300,
    .TONE_RAMP_LOW = {0, 0, 80},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 256},
    .aspect_divisor = 75,
    .channel_ticks = 54,
    .work_area_size = 7200,
    .init_string = nullptr,
    .reset_string = nullptr,
};
}  // namespace

// Column buffer: rows go out as they stand: no columns.
DEFINE_RASTER_MODULE(PROFILE, 0)

const DeviceHooks device_hooks = {
    pcl_start_job_page_size,
    pcl_set_copies,
    pcl_restart_raster,
    pcl_emit_band,
    pcl_restore_page_size,
    nullptr,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
