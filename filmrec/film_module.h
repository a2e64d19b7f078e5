// What the two port-driven film recorder modules publish and bind alike: their
// DriverInfo's constant fields and the slots of the raster core.
#pragma once
#include "framework/band_test.h"
#include "framework/driver_interface.h"
#include "framework/slots.h"
#include "raster_core.h"

// Option 1 and the open complete the rest.
inline constexpr DriverInfo FILM_DRIVER_INFO = {
    .colour_model = 0,
    .min_line_width = 1,
    .resolution_scale = 4,
    .capabilities_5 = {0, 0, 0, 0, 0, 1},
    .row_format = 0,
    .aspect_x = 1,
    .aspect_y = 1,
    .device_class = 4,
    .capabilities_b = {0, 7},
    .tone_steps = 50,
};

// The recorder's own six slots and the core's drawing slots; every other slot
// is the default routine.
template <auto Open, auto BeginBand, auto EndBand, auto Close, auto SetOption, auto SetStringOption>
constexpr SlotHandlers film_slot_handlers() {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<Open>;
    h[slot::begin_band] = slot_handler<BeginBand>;
    h[slot::end_band] = slot_handler<EndBand>;
    h[slot::driver_close] = slot_handler<Close>;
    h[slot::set_option] = slot_handler<SetOption>;
    h[slot::set_string_option] = slot_handler<SetStringOption>;
    h[slot::set_clip] = slot_handler<raster_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<rgb_band_fill_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<rgb_band_fill_rect>);
    h[slot::begin_image] = slot_handler<rgb_band_begin_image>;
    h[slot::image_row] = slot_handler<rgb_band_image_row>;
    return h;
}
