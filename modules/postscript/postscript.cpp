// Deliverable postscript: its own tables and the kind code it is built from.
#include "framework/module.h"
#include "postscript/postscript.h"

// Binds the PostScript driver to its slots and gives it a page size and a work area. The band in
// ps_info runs from row 1999 down to 0, the full height, so the page is a single band. Polylines,
// arcs, polygons, ellipses and pies have handlers of their own, besides spans, rectangles and
// images.
DEFINE_CHANNEL_PARAMS(1, 36);

namespace {
uint8_t work_area[3000];
}

// The first two values repeat x_max and y_max of ps_info and have to change with them.
const PsProfile PS_PROFILE = {2999, 1999, work_area, sizeof work_area};

// Constant fields as published; ps_open completes the rest.
DriverInfo ps_info = {
    .colour_model = 2,
    .capabilities = {1, 5},
    .min_line_width = 1,
    .resolution_scale = 16,
    .capabilities_5 = {3, 1, 0, 2, 2, 1},
    .row_format = 0,
    .x_max = 2999,
    .y_max = 1999,
    .aux_x = 0,
    .aux_y = 0,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 2,
    .capabilities_b = {72, 255},
    .tone_steps = 25,
    .band_top = 1999,
    .band_bottom = 0,
};

namespace {
constexpr SlotHandlers POSTSCRIPT_SLOTS = [] {
    // Starts empty, so a slot not assigned below, such as set_string_option, is left to the
    // default routine.
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<ps_open>;
    h[slot::begin_band] = slot_handler<ps_begin_band>;
    h[slot::end_band] = slot_handler<ps_end_band>;
    h[slot::driver_close] = slot_handler<ps_close>;
    h[slot::set_option] = slot_handler<ps_set_option>;
    h[slot::toggle_path] = slot_handler<ps_toggle_path>;
    h[slot::set_clip] = slot_handler<ps_set_clip>;
    h[slot::draw_span] = slot_handler<ps_span>;
    h[slot::draw_polyline] = slot_handler<ps_polyline>;
    h[slot::draw_arc] = slot_handler<ps_arc>;
    h[slot::fill_polygon] = slot_handler<ps_polygon>;
    h[slot::fill_rect] = slot_handler<ps_fill_rect>;
    h[slot::fill_ellipse] = slot_handler<ps_fill_ellipse>;
    h[slot::fill_pie] = slot_handler<ps_fill_pie>;
    h[slot::begin_image] = slot_handler<ps_begin_image>;
    h[slot::image_row] = slot_handler<ps_image_row>;
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, POSTSCRIPT_SLOTS)
