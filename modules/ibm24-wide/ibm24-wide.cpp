// Deliverable ibm24-wide: the raster band engine with the IBM-style 24-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/ibm24.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {60, 180, 360},
    .MODE_Y_DPI = {72, 180, 180},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {104, 104, 160, 110},
    .band_rows = 48,
    .row_bytes = 594,
    .plane_bytes = 48 * 594,
    .TONE_RAMP_LOW = {0, 0, 80},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 512, 1024},
    .aspect_divisor = 12,
    .channel_ticks = 54,
    .work_area_size = 14256,
    .init_string = nullptr,
    .reset_string = nullptr,
};
}  // namespace

// Column buffer: three bytes per 24-dot column.
DEFINE_RASTER_MODULE(PROFILE, 3 * 4752)

const DeviceHooks device_hooks = {
    ibm24_init,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    ibm24_emit_band,
    ibm24_restore,
    nullptr,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
