// Deliverable pcl5: its own tables and the kind code it is built from.
#include "framework/module.h"
#include "pcl/pcl5.h"
#include "pcl/pcl5_handler_sets.h"

DEFINE_CHANNEL_PARAMS(1, 36);

const Pcl5Paper PCL5_PAGES[3] = {
    {2400, 3000, "%c&l2A"},   // letter
    {2400, 3900, "%c&l3A"},   // legal
    {2338, 3207, "%c&l26A"},  // A4
};

// Constant fields as published; the opens complete the rest.
DriverInfo pcl5_info = {
    .colour_model = 2,
    .capabilities = {1, 3},
    .min_line_width = 1,
    .resolution_scale = 15,
    .capabilities_5 = {0, 1, 0, 0, 0, 1},
    .row_format = 1,
    .aux_x = 30,
    .aux_y = 30,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 2,
    .capabilities_b = {8, 0xFF},
    .tone_steps = 16,
    .colour_count = 255,
};

BAND_TEST_INFO(pcl5_info);

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, pcl5_initial_slots())
