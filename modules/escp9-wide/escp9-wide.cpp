// Deliverable escp9-wide: the raster band engine with the ESC/P 9-pin back end, one-plane.
#include "raster/raster_module.h"
#include "raster/backends/escp9.h"

namespace {
constexpr RasterProfile PROFILE = {
    .planes = 1,
    .MODE_X_DPI = {60, 120, 120},
    .MODE_Y_DPI = {72, 72, 72},
    .PAPER_WIDTH_TENTHS = {80, 132, 110, 78},
    .PAPER_HEIGHT_TENTHS = {95, 95, 160, 110},
    .band_rows = 120,
    .row_bytes = 198,
    .plane_bytes = 120 * 198,
    .TONE_RAMP_LOW = {0, 0, 112},
    .TONE_RAMP_HIGH = {255, 255, 255},
    .DOT_WEIGHT = {256, 256, 512},
    .aspect_divisor = 12,
    .channel_ticks = 54,
    .work_area_size = 4752,
    .init_string = nullptr,
    .reset_string = "\x1b" "0",
};
}  // namespace

// Column buffer: one byte per dot column.
DEFINE_RASTER_MODULE(PROFILE, 1584)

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
