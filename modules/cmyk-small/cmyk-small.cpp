// Deliverable cmyk-small: its own tables and the kind code it is built from.
#include "bandprinters/cmyk/cmyk_planes.h"
#include "bandprinters/cmyk/cmyk_small.h"
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 36);

// Within a pair the second width has twice the dots of the first: 432 and 864. The second gives
// the digits in SMALL_ROW_DIGITS, 864 / 8 = 108 and 1008 / 8 = 126.
const int16_t SMALL_WIDTHS[2][2] = {{431, 863}, {503, 1007}};
const int16_t SMALL_HEIGHTS[2][2] = {{599, 1199}, {514, 1030}};
const char* const SMALL_ROW_DIGITS[2] = {"108", "126"};
const uint8_t SMALL_RESOLUTION_SCALE[2] = {4, 8};

const DriverInfo SMALL_INFO_TEMPLATE = {
    .colour_model = 0,
    .min_line_width = 1,
    .resolution_scale = 4,
    .row_format = 2,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 2,
    .capabilities_b = {0, 7},
    .tone_steps = 32,
    .colour_count = 8,
};

namespace {
// STRIDE holds the widest row, 1008 dots in 126 bytes; a wider entry in SMALL_WIDTHS needs a
// larger one.
constexpr uint16_t STRIDE = 126, BAND_ROWS = 12;
uint8_t planes[4 * BAND_ROWS * STRIDE];
uint8_t staging[3 * STRIDE];
uint8_t work_area[3024];
}  // namespace

// Passes sizeof work_area along, so the size given follows the array when its length changes.
const CmykProfile CMYK_PROFILE = {STRIDE, BAND_ROWS, planes, staging, work_area, sizeof work_area};

namespace {
constexpr SlotHandlers CMYK_SMALL_SLOTS =
    cmyk_slot_handlers<cmyk_small_open, cmyk_small_end_band, cmyk_small_close, cmyk_small_set_option>();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, CMYK_SMALL_SLOTS)
