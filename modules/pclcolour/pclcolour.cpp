// Deliverable pclcolour: its own tables and the kind code it is built from.
#include "framework/band_test.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"
#include "pcl/pclcolour.h"

// Binds the colour PCL printer to the driver interface through page sizes, a partly filled driver
// record and a slot table. Drawing goes into a three-plane band, which send_colour_band codes
// plane by plane for each dot row.
DEFINE_CHANNEL_PARAMS(0, 18);

// The strings are PCL page size codes, as in pcl5's size commands: 26 is A4.
const PclColourPaper PCLCOLOUR_PAGES[5] = {
    {1440, 1890, "2"},   // letter
    {1440, 2430, "3"},   // legal
    {1920, 2970, "6"},   // ledger
    {1984, 2880, "27"},  // A3
    {1440, 1980, "26"},  // A4
};

// Constant fields as published; pclcolour_open completes the rest.
DriverInfo pclcolour_info = {
    .colour_model = 0,
    .capabilities = {0, 0},
    .min_line_width = 1,
    .resolution_scale = 0,
    .capabilities_5 = {0, 0, 0, 0, 0, 1},
    .row_format = 2,
    .aux_x = 0,
    .aux_y = 0,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 2,
    .capabilities_b = {0, 7},
    .tone_steps = 25,
    .work_area_size = PCLCOLOUR_WORK_AREA_BYTES,
};

namespace {
uint16_t nothing_to_start() { return 0; }

constexpr SlotHandlers PCLCOLOUR_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<pclcolour_open>;
    // An explicit routine gives this slot a definite result of 0; left out, it would fall to the
    // table's bare_return default.
    h[slot::begin_band] = slot_handler<nothing_to_start>;
    h[slot::end_band] = slot_handler<pclcolour_end_band>;
    h[slot::driver_close] = slot_handler<pclcolour_close>;
    h[slot::set_option] = slot_handler<pclcolour_set_option>;
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<pclcolour_set_clip>;
    // Spans and rectangles pass a band test that works on the record named by BAND_TEST_INFO
    // below; the image handlers are installed without one.
    h[slot::draw_span] = band_tested_span(slot_handler<pclcolour_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<pclcolour_rect>);
    h[slot::begin_image] = slot_handler<pclcolour_begin_image>;
    h[slot::image_row] = slot_handler<put_image_plane_row>;
    return h;
}();
}  // namespace

BAND_TEST_INFO(pclcolour_info);

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, PCLCOLOUR_SLOTS)
