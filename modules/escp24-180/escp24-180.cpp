// Deliverable escp24-180: the raster band engine with the ESC/P 24-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/escp24.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {60, 120, 180},
    .MODE_Y_DPI = {60, 180, 180},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {100, 100, 160, 110},
    .band_rows = 48,
    .row_bytes = 297,
    .plane_bytes = 48 * 297,
    .TONE_RAMP_LOW = {0, 0, 0},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 512},
    .aspect_divisor = 60,
    .channel_ticks = 90,
    .work_area_size = 7128,
    .init_string = "\x1b" "3\x18",
    .reset_string = "\x1b" "2",
};
}  // namespace

// Column buffer: three bytes per 24-dot column.
DEFINE_RASTER_MODULE(PROFILE, 3 * 2376)

const DeviceHooks device_hooks = {
    send_init_string,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    escp_emit_band,
    restore_device,
    empty_hook<uint16_t>,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
