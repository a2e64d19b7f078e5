// Deliverable cmyk-large: its own tables and the kind code it is built from.
#include "bandprinters/cmyk/cmyk_large.h"
#include "bandprinters/cmyk/cmyk_planes.h"
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 36);

// The number is the last dot of a row and the text its byte count: (1727 + 1) / 8 = 216.
const CmykWidth CMYK_WIDTHS[2] = {{1727, "216"}, {2127, "266"}};
// Each height plus one is a whole number of 24-row bands: 1632 / 24 = 68.
const CmykHeight CMYK_HEIGHTS[3] = {{1631, "\x1bM0612"}, {2159, "\x1bM0792"}, {3455, "\x1bM1224"}};
const CmykLayout CMYK_LAYOUTS[3] = {{0, 1}, {1, 0}, {1, 2}};
// The literals are split after \x1b because D and the digits are hex digits and would be read as
// part of the escape.
const char* const CMYK_D_COMMANDS[4] = {"\x1b" "D018000", "\x1b" "D036000", "\x1b" "D054000", "\x1b" "D072000"};

const DriverInfo CMYK_INFO_TEMPLATE = {
    .colour_model = 0,
    .min_line_width = 1,
    .resolution_scale = 14,
    .row_format = 2,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 2,
    .capabilities_b = {0, 7},
    .tone_steps = 32,
    .colour_count = 8,
};

namespace {
// STRIDE fits the widest row, 2128 / 8 = 266 bytes.
constexpr uint16_t STRIDE = 266, BAND_ROWS = 24;
uint8_t planes[4 * BAND_ROWS * STRIDE];
uint8_t staging[3 * STRIDE];
uint8_t work_area[6384];
}  // namespace

const CmykProfile CMYK_PROFILE = {STRIDE, BAND_ROWS, planes, staging, work_area, sizeof work_area};

namespace {
constexpr SlotHandlers CMYK_SLOTS = cmyk_slot_handlers<cmyk_open, cmyk_end_band, cmyk_close, cmyk_set_option>();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, CMYK_SLOTS)
