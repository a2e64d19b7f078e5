// Deliverable screenfilm: its own tables and the kind code it is built from.
#include "filmrec/screenfilm/screenfilm.h"
#include "framework/band_test.h"
#include "framework/module.h"

// Binds the screen film recorder to the driver interface through line modes, film curves, a driver
// record and a slot table. The record starts with 400-line values until open puts in those of the
// line mode in use. Spans and rectangles reach their handlers through a band test.
const LineMode LINE_MODES[LINE_MODE_COUNT] = {
    {200, 12, 5, 2},
    {400, 6, 5, 4},
};

namespace {
// Types 2 and 3 share their points.
constexpr FilmCurve SHARED_CURVE = {
    {{0, 0, 0}, {5, 2, 1}, {13, 4, 3}, {24, 7, 7}, {40, 11, 11}, {44, 12, 15}, {53, 13, 17}, {83, 20, 24},
     {115, 25, 27}, {132, 26, 29}, {158, 31, 31}, {221, 44, 39}, {295, 60, 49}, {367, 74, 55},
     {486, 100, 66}, {940, 200, 100}}};
}  // namespace

// Indexed by film type, 16 points each. No column falls from one point to the next, but points may
// repeat: the third and fourth of the first curve are both {6, 2, 3}. Values reach 940, too large
// for a byte.
const FilmCurve FILM_TYPES[FILM_TYPE_COUNT] = {
    {{{0, 0, 0}, {3, 1, 1}, {6, 2, 3}, {6, 2, 3}, {9, 3, 4}, {13, 4, 5}, {16, 5, 6}, {19, 6, 8},
      {22, 7, 9}, {28, 9, 11}, {35, 11, 14}, {41, 13, 16}, {51, 16, 20}, {67, 21, 26}, {96, 30, 36},
      {134, 42, 50}}},
    {{{0, 0, 0}, {2, 2, 1}, {5, 4, 3}, {8, 7, 6}, {13, 10, 9}, {14, 12, 10}, {16, 13, 13}, {20, 16, 16},
      {23, 19, 19}, {24, 23, 19}, {26, 26, 22}, {35, 35, 27}, {44, 44, 35}, {48, 46, 37}, {55, 60, 50},
      {78, 100, 80}}},
    SHARED_CURVE,
    SHARED_CURVE,
};

// Same order as FILM_TYPES; types 2 and 3, which share a curve, also have the same pair here.
const FilmHandling FILM_HANDLING[FILM_TYPE_COUNT] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};

// As published before open; open sets the line mode's values and the work area.
constinit DriverInfo screenfilm_info = [] {
    DriverInfo d{};
    d.colour_model = 0;
    d.min_line_width = 1;
    d.resolution_scale = 2;
    d.capabilities_5[5] = 1;  // +0x0A
    d.row_format = 0;
    d.x_max = 639;
    d.y_max = 399;
    // The 400-line ratio, 6:5; the 200-line entry has 12:5, double the ratio for half the lines.
    d.aspect_x = 6;
    d.aspect_y = 5;
    d.device_class = 5;
    d.capabilities_b[0] = 0x10;  // +0x19
    d.tone_steps = 40;
    // Both limits are inclusive, so the first band has 399 - 395 + 1 = 5 rows.
    d.band_top = 399;
    d.band_bottom = 395;
    d.work_area_size = SCREENFILM_WORK_BYTES;
    return d;
}();

namespace {
uint16_t nothing_to_begin() { return 0; }

constexpr SlotHandlers SCREENFILM_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<screenfilm_open>;
    h[slot::begin_band] = slot_handler<nothing_to_begin>;
    h[slot::end_band] = slot_handler<screenfilm_end_band>;
    h[slot::driver_close] = slot_handler<screenfilm_close>;
    h[slot::set_option] = slot_handler<screenfilm_set_option>;
    // Keeps string options away from the beep default.
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<screenfilm_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<screenfilm_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<screenfilm_fill_rect>);
    h[slot::begin_image] = slot_handler<screenfilm_begin_image>;
    h[slot::image_row] = slot_handler<screenfilm_image_row>;
    return h;
}();
}  // namespace

BAND_TEST_INFO(screenfilm_info);

DEFINE_SLOT_TABLE(29, DefaultRoutine::beep, SCREENFILM_SLOTS)
