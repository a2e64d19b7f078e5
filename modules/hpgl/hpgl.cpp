// Deliverable hpgl: its own tables and the kind code it is built from.
#include "framework/module.h"
#include "plotter/hpgl.h"

DEFINE_CHANNEL_PARAMS(1, 36);

// Plotter units, by paper: width, height, origin P1.
const PlotArea PLOT_AREAS[PAPER_COUNT] = {
    {10000, 7400, 0, 250},
    {10000, 7400, 380, 110},
};

const uint8_t PEN_WIDTHS[PEN_WIDTH_COUNT] = {10, 20};

const char* const VELOCITY_COMMANDS[VELOCITY_COUNT + 1] = {"", "VS30", "VS20", "VS10", "VS5"};

// Hue 0..255, saturation and value 0..100, by driver pen.
const PenColour PEN_PALETTE[PEN_COUNT] = {
    {28, 100, 100}, {0, 100, 100}, {213, 100, 100}, {213, 100, 67}, {170, 100, 67},
    {106, 67, 100}, {85, 100, 67}, {0, 0, 0},       {0, 0, 100},
};

// Constant fields as published; hpgl_open completes the rest.
DriverInfo hpgl_info = {
    .colour_model = 3,
    .capabilities = {0, 3},
    .min_line_width = 10,
    .resolution_scale = 85,
    .capabilities_5 = {0, 1, 0, 0, 0, 1},
    .row_format = 0,
    .x_max = 10000,
    .y_max = 7400,
    .aux_x = 0,
    .aux_y = 0,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 3,
    .capabilities_b = {8, 9},
    .tone_steps = 0,
    .band_top = 7400,
    .band_bottom = 0,
    .colour_count = PEN_COUNT,
};

namespace {
constexpr SlotHandlers HPGL_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<hpgl_open>;
    h[slot::set_option] = slot_handler<hpgl_set_option>;
    h[slot::set_string_option] = slot_handler<hpgl_set_spool_directory>;
    h[slot::set_clip] = slot_handler<hpgl_set_clip>;
    put_mode_handlers(h, true);
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, HPGL_SLOTS)
