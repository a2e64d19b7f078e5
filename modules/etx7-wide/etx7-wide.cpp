// Deliverable etx7-wide: the raster band engine with the ETX 7-dot back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/etx7.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {72, 144, 144},
    .MODE_Y_DPI = {72, 72, 72},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {104, 104, 160, 110},
    .band_rows = 84,
    .row_bytes = 238,
    .plane_bytes = 84 * 238,
    .TONE_RAMP_LOW = {0, 0, 128},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 768},
    .aspect_divisor = 72,
    .channel_ticks = 54,
    .work_area_size = 5700,
    .init_string = nullptr,
    .reset_string = nullptr,
};
}  // namespace

// Column buffer: one byte per dot column.
DEFINE_RASTER_MODULE(PROFILE, 1904)

const DeviceHooks device_hooks = {
    etx7_init,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    etx7_emit_band,
    etx7_restore,
    nullptr,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
