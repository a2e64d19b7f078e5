// Deliverable escp24colour-wide: the raster band engine with the ESC/P 24-pin back end, colour.
#include "raster/raster_module.h"
#include "raster/backends/escp24.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 4,
    .MODE_X_DPI = {60, 180, 360},
    .MODE_Y_DPI = {60, 180, 180},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {100, 100, 160, 110},
    .band_rows = 24,
    .row_bytes = 594,
    .plane_bytes = 24 * 594,
    .TONE_RAMP_LOW = {0, 0, 64},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 768},
    .aspect_divisor = 60,
    .channel_ticks = 180,
    .work_area_size = 14256,
    .init_string = "\x1b" "3\x18",
    .reset_string = "\x1b" "2",
};
}  // namespace

// Column buffer: the back end builds its columns in the work area.
DEFINE_RASTER_MODULE(PROFILE, COLUMNS_IN_WORK_AREA)

const DeviceHooks device_hooks = {
    send_init_string,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    escp_emit_band_colour,
    restore_device,
    escp_select_colour,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_COLOUR_SLOTS)
