// Deliverable cmyspool-small: one page above a 135-row margin of a 1600 x 2000 device, raster copies made by the printer.
#include "cmyspool/cmyspool.h"

namespace {
constexpr CmyspoolProfile PROFILE = {
    .page_count = 1,
    .page_width = {1600},
    .page_height = {1865},
    .spool_io_bytes = 4800,
    .mask_x_limit = 1599,
    .mask_y_limit = 1999,
    .plane_player = PlanePlayer::as_stored,
    .vector_y_offset = VECTOR_Y_OFFSET,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)

namespace {
constexpr SlotHandlers SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<cmyspool_open_small>;
    h[slot::begin_band] = slot_handler<cmyspool_begin_band_copies>;
    h[slot::end_band] = slot_handler<cmyspool_end_band_small>;
    h[slot::driver_close] = slot_handler<cmyspool_close>;
    h[slot::set_option] = slot_handler<cmyspool_set_option_mapped>;
    h[slot::draw_span] = slot_handler<cmyspool_span_offset>;
    h[slot::fill_polygon] = slot_handler<vector_fill_polygon_offset>;
    h[slot::fill_rect] = slot_handler<cmyspool_fill_rect_offset>;
    CMYSPOOL_COMMON_SLOTS(h);
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, SLOTS)
