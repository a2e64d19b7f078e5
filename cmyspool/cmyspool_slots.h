// The slot tables of the colour spool deliverables, one per wiring: the page
// frame's handlers differ by deliverable, the y-raising drawing forms serve the
// one-size deliverables, and every other slot is wired alike.
#pragma once
#include "cmyspool.h"
#include "framework/band_test.h"
#include "framework/slots.h"

namespace cmyspool_detail {
// Builds constant tables that map each driver slot to its handler. The shared builder takes the
// four page frame handlers as arguments, and its flag picks the plain or y-raising form of the
// span, polygon and rectangle handlers. A table that differs in one entry is made by copying a
// finished one and replacing that entry.
constexpr SlotHandlers slots(SlotHandler open, SlotHandler begin_band, SlotHandler end_band, SlotHandler close,
                             bool y_offset) {
    // Slots not assigned below keep the value this empty initialiser gives them.
    SlotHandlers h{};
    h[slot::driver_open] = open;
    h[slot::begin_band] = begin_band;
    h[slot::end_band] = end_band;
    h[slot::driver_close] = close;
    h[slot::set_option] = slot_handler<cmyspool_set_option_mapped>;
    h[slot::set_string_option] = slot_handler<cmyspool_set_spool_directory>;
    h[slot::set_clip] = slot_handler<cmyspool_set_clip>;
    h[slot::draw_span] =
        band_tested_span(y_offset ? slot_handler<cmyspool_span_offset> : slot_handler<cmyspool_span>);
    // No choice by y_offset here: vector_polyline reads its offset from
    // cmyspool_profile.vector_y_offset at run time. That value must agree with the flag, or
    // outlines and fills on one page shift apart.
    h[slot::draw_polyline] = slot_handler<vector_polyline>;
    h[slot::fill_polygon] = y_offset ? slot_handler<vector_fill_polygon_offset> : slot_handler<vector_fill_polygon>;
    h[slot::fill_rect] = y_offset ? slot_handler<cmyspool_fill_rect_offset> : slot_handler<cmyspool_fill_rect>;
    // Wired as a pair: begin_image latches the column, edge masks and plane counter that each
    // image_row call then uses and advances.
    h[slot::begin_image] = slot_handler<cmyspool_begin_image>;
    h[slot::image_row] = slot_handler<cmyspool_image_row>;
    return h;
}

// cmyspool-a3 alone takes option 3 as the page size index.
constexpr SlotHandlers by_page_index(SlotHandlers h) {
    // h is a by-value copy, so the table passed in keeps cmyspool_set_option_mapped.
    h[slot::set_option] = slot_handler<cmyspool_set_option>;
    return h;
}
}  // namespace cmyspool_detail

inline constexpr SlotHandlers CMYSPOOL_SLOTS =
    cmyspool_detail::slots(slot_handler<cmyspool_open>, slot_handler<cmyspool_begin_band>,
                           slot_handler<cmyspool_end_band>, slot_handler<cmyspool_close>, false);
inline constexpr SlotHandlers CMYSPOOL_A3_SLOTS = cmyspool_detail::by_page_index(CMYSPOOL_SLOTS);
inline constexpr SlotHandlers CMYSPOOL_COPIES_SLOTS =
    cmyspool_detail::slots(slot_handler<cmyspool_open_copies>, slot_handler<cmyspool_begin_band_copies>,
                           slot_handler<cmyspool_end_band_copies>, slot_handler<cmyspool_close>, false);
// The only wiring with its own close handler.
inline constexpr SlotHandlers CMYSPOOL_FIXED_SLOTS =
    cmyspool_detail::slots(slot_handler<cmyspool_open_fixed>, slot_handler<cmyspool_begin_band>,
                           slot_handler<cmyspool_end_band_fixed>, slot_handler<cmyspool_close_fixed>, true);
// Shares begin_band with the copies wiring, but has its own open and end_band and takes the
// y-raising forms.
inline constexpr SlotHandlers CMYSPOOL_SMALL_SLOTS =
    cmyspool_detail::slots(slot_handler<cmyspool_open_small>, slot_handler<cmyspool_begin_band_copies>,
                           slot_handler<cmyspool_end_band_small>, slot_handler<cmyspool_close>, true);
