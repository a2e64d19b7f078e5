// Deliverable cmyspool-copies200: two page sizes by host page code, raster copies made by the printer.
#include "cmyspool/cmyspool.h"

namespace {
// The mask limits are the last dot and row of the largest page, 2048 - 1 and 3200 - 1, so they
// must follow any change of page size.
constexpr CmyspoolProfile PROFILE = {
    .page_count = 2,
    .page_width = {1600, 2048},
    .page_height = {2048, 3200},
    .spool_io_bytes = 6144,
    .mask_x_limit = 2047,
    .mask_y_limit = 3199,
    .plane_player = PlanePlayer::as_stored,
    .vector_y_offset = 0,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)

namespace {
// Built at compile time from an empty table. Open, begin band and end band are the copies
// variants, while close is the plain one.
constexpr SlotHandlers SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<cmyspool_open_copies>;
    h[slot::begin_band] = slot_handler<cmyspool_begin_band_copies>;
    h[slot::end_band] = slot_handler<cmyspool_end_band_copies>;
    h[slot::driver_close] = slot_handler<cmyspool_close>;
    h[slot::set_option] = slot_handler<cmyspool_set_option_mapped>;
    h[slot::draw_span] = slot_handler<cmyspool_span>;
    h[slot::fill_polygon] = slot_handler<vector_fill_polygon>;
    h[slot::fill_rect] = slot_handler<cmyspool_fill_rect>;
    // Runs last, so an entry it assigns would replace one set above.
    CMYSPOOL_COMMON_SLOTS(h);
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, SLOTS)
