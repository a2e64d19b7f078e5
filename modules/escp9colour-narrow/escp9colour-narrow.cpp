// Deliverable escp9colour-narrow: the raster band engine with the ESC/P 9-pin back end, colour.
#include "raster/raster_module.h"
#include "raster/backends/escp9.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 4,
    .MODE_X_DPI = {60, 120, 240},
    .MODE_Y_DPI = {72, 72, 72},
    .PAPER_WIDTH_TENTHS = {80, 78, 0, 0},
    .PAPER_HEIGHT_TENTHS = {100, 110, 0, 0},
    .band_rows = 8,
    .row_bytes = 240,
    .plane_bytes = 8 * 240,
    .TONE_RAMP_LOW = {0, 0, 112},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 512},
    .aspect_divisor = 12,
    .channel_ticks = 54,
    .work_area_size = 5760,
    .init_string = nullptr,
    .reset_string = "\x1b" "0",
};
}  // namespace

// Column buffer: one byte per dot column.
DEFINE_RASTER_MODULE(PROFILE, 1920)

const Escp9Dialect escp9_dialect = ESCP9_DIALECT_A;

const DeviceHooks device_hooks = {
    escp9_init_spacing,
    empty_hook<uint8_t*>,
    empty_hook<uint16_t>,
    escp9_emit_band_colour,
    restore_device,
    escp9_select_colour,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_COLOUR_SLOTS)
