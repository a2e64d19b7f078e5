// Deliverable rgb-serial: its own tables and the kind code it is built from.
#include "bandprinters/rgb/rgb_serial.h"
#include "framework/band_test.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"

// Binds the serial RGB printer to the driver interface through fixed command bytes, two page
// lengths, a driver record template and a slot table. Slots without a handler get the beep
// default.
DEFINE_CHANNEL_PARAMS(0, 36);

const uint8_t RGB_INIT[12] = {0x1B, 0x5B, 0x4B, 0x01, 0x00, 0x00, 0x1B, 0x5B, 0x30, 0x01, 0x00, 0x03};
// Three raw bytes each with no terminating zero, so they must be sent by count, not as C strings.
const char RGB_PAGE_LENGTH_COMMANDS[2][3] = {{0x1B, 'C', 'B'}, {0x1B, 'C', '>'}};
// Highest row of each page length, in the order of the commands above: 639 means 640 rows, counted
// from 0.
const int16_t RGB_PAGE_Y_MAX[2] = {639, 519};
// "\x1b[O", the 16-bit length of what follows (5 + 3 x 79), five fixed bytes.
const uint8_t RGB_ROW_HEADER[10] = {0x1B, 0x5B, 0x4F, 0xF2, 0x00, 0x80, 0x1F, 0x00, 0x64, 0x60};

const DriverInfo RGB_INFO_TEMPLATE = {
    .colour_model = 0,
    .min_line_width = 1,
    .resolution_scale = 5,
    .capabilities_5 = {0, 0, 0, 0, 0, 1},
    .row_format = 2,
    .aspect_x = 4,
    .aspect_y = 3,
    .device_class = 2,
    .capabilities_b = {0, 7},
    .tone_steps = 16,
    .colour_count = 8,
};

namespace {
constexpr SlotHandlers RGB_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<rgb_open>;
    h[slot::begin_band] = slot_handler<rgb_begin_band>;
    h[slot::end_band] = slot_handler<rgb_end_band>;
    h[slot::driver_close] = slot_handler<rgb_close>;
    h[slot::set_option] = slot_handler<rgb_set_option>;
    // Filled so that a string option does not end in the beep default.
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<rgb_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<rgb_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<rgb_fill_rect>);
    h[slot::begin_image] = slot_handler<rgb_begin_image>;
    h[slot::image_row] = slot_handler<rgb_image_row>;
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, RGB_SLOTS)
