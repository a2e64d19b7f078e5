// The slot tables of the raster printer modules: one for the four-plane colour
// modules, one for the one-plane modules. Unlisted slots get return_zero.
#pragma once
#include "framework/band_test.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"
#include "raster/raster_engine.h"

namespace raster_detail {
constexpr SlotHandlers slots(bool colour) {
    SlotHandlers h{};
    h[slot::driver_open] = colour ? slot_handler<raster_open> : slot_handler<raster_open_mono>;
    h[slot::begin_band] = slot_handler<raster_begin_band>;
    h[slot::end_band] = slot_handler<raster_end_band>;
    h[slot::driver_close] = slot_handler<raster_close>;
    h[slot::set_option] = slot_handler<raster_set_option>;
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<raster_set_clip>;
    // Spans and rectangles outside the current band are answered on the host's stack.
    h[slot::draw_span] =
        band_tested_span(colour ? slot_handler<raster_draw_span> : slot_handler<raster_draw_span_mono>);
    h[slot::fill_rect] =
        band_tested_rect(colour ? slot_handler<raster_fill_rect> : slot_handler<raster_fill_rect_mono>);
    h[slot::begin_image] = colour ? slot_handler<raster_begin_image> : slot_handler<raster_begin_image_mono>;
    h[slot::image_row] = colour ? slot_handler<raster_image_row> : slot_handler<raster_image_row_mono>;
    return h;
}
}  // namespace raster_detail

inline constexpr SlotHandlers RASTER_COLOUR_SLOTS = raster_detail::slots(true);
inline constexpr SlotHandlers RASTER_MONO_SLOTS = raster_detail::slots(false);
