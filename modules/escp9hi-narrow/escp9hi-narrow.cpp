// Deliverable escp9hi-narrow: the raster band engine with the ESC/P 9-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/escp9.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {60, 120, 240},
    .MODE_Y_DPI = {72, 72, 216},
    .PAPER_WIDTH_TENTHS = {80, 78, 0, 0},
    .PAPER_HEIGHT_TENTHS = {100, 110, 0, 0},
    .band_rows = 72,
    .row_bytes = 240,
    .plane_bytes = 72 * 240,
    .TONE_RAMP_LOW = {0, 0, 112},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 1024},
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
    escp9_emit_band,
    restore_device,
    empty_hook<uint16_t>,
};

DEFINE_SLOT_TABLE(29, DefaultRoutine::return_zero, RASTER_MONO_SLOTS)
