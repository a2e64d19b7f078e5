// Deliverable sixbit-mono: the raster band engine with the six-bit 24-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/sixbit24.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {180, 360, 360},
    .MODE_Y_DPI = {180, 180, 180},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {104, 104, 160, 110},
    .band_rows = 24,
    .row_bytes = 594,
    .plane_bytes = 24 * 594,
    .TONE_RAMP_LOW = {0, 0, 0},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 512},
    .aspect_divisor = 180,
    .channel_ticks = 54,
    .work_area_size = 14256,
    .init_string = "\x1bL07",
    .reset_string = "\x1bL08",
};
}  // namespace

// Column buffer: four six-bit bytes per dot column.
DEFINE_RASTER_MODULE(PROFILE, 4 * 4752)

const DeviceHooks device_hooks = {
    send_init_string,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    sixbit_emit_band_mono,
    restore_device,
    empty_hook<uint16_t>,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
