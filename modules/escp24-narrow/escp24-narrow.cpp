// Deliverable escp24-narrow: the raster band engine with the ESC/P 24-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/escp24.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {60, 180, 360},
    .MODE_Y_DPI = {60, 180, 180},
    .PAPER_WIDTH_TENTHS = {80, 78, 0, 0},
    .PAPER_HEIGHT_TENTHS = {100, 110, 0, 0},
    .band_rows = 24,
    .row_bytes = 360,
    .plane_bytes = 24 * 360,
    .TONE_RAMP_LOW = {0, 0, 112},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 1024},
    .aspect_divisor = 60,
    .channel_ticks = 54,
    .work_area_size = 8640,
    .init_string = "\x1b" "3\x18",
    .reset_string = "\x1b" "2",
};
}  // namespace

// Column buffer: three bytes per 24-dot column.
DEFINE_RASTER_MODULE(PROFILE, 3 * 2880)

const DeviceHooks device_hooks = {
    send_init_string,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    escp_emit_band,
    restore_device,
    empty_hook<uint16_t>,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
