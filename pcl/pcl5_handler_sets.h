// The two sets of slot handlers that option 3 puts into the slot table at once.
#pragma once
#include "framework/band_test.h"
#include "framework/slots.h"
#include "pcl5.h"

inline constexpr int PCL5_PERSONALITY_SLOT_COUNT = 11;
inline constexpr uint16_t PCL5_PERSONALITY_SLOTS[PCL5_PERSONALITY_SLOT_COUNT] = {
    slot::driver_open, slot::begin_band,    slot::end_band,  slot::driver_close, slot::toggle_path, slot::draw_span,
    slot::draw_polyline, slot::fill_polygon, slot::fill_rect, slot::begin_image,  slot::image_row,
};

// In the order of PCL5_PERSONALITY_SLOTS; a null handler is the default routine.
inline constexpr SlotHandler PCL5_VECTOR_SET[PCL5_PERSONALITY_SLOT_COUNT] = {
    slot_handler<pcl5_open>,       slot_handler<hpgl2_begin_band>, slot_handler<hpgl2_end_band>,
    slot_handler<hpgl2_close>,     slot_handler<hpgl2_toggle_path>, slot_handler<hpgl2_span>,
    slot_handler<hpgl2_polyline>,  slot_handler<hpgl2_polygon>,    slot_handler<hpgl2_rect>,
    slot_handler<hpgl2_begin_image>, slot_handler<hpgl2_image_row>,
};
inline constexpr SlotHandler PCL5_RASTER_SET[PCL5_PERSONALITY_SLOT_COUNT] = {
    slot_handler<pcl5_raster_open>,     slot_handler<pcl5_raster_begin_band>, slot_handler<pcl5_raster_end_band>,
    slot_handler<pcl5_raster_close>,    {},                                   band_tested_span(slot_handler<pcl5_raster_span>),
    band_tested_polyline(slot_handler<pcl5_raster_polyline>), {},                                   band_tested_rect(slot_handler<pcl5_raster_rect>),
    slot_handler<pcl5_raster_begin_image>, slot_handler<pcl5_raster_image_row>,
};

// The module's slots at load: the vector set and the slots both personalities share.
inline constexpr SlotHandlers pcl5_initial_slots() {
    SlotHandlers h{};
    for (int i = 0; i < PCL5_PERSONALITY_SLOT_COUNT; ++i) h[PCL5_PERSONALITY_SLOTS[i]] = PCL5_VECTOR_SET[i];
    h[slot::set_option] = slot_handler<pcl5_set_option>;
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<pcl5_set_clip>;
    return h;
}
