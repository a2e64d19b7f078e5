// Deliverable cmyspool-wide: two page sizes by host page code, run-length rows played expanded.
#include "cmyspool/cmyspool.h"

namespace {
// Both pages are 3024 dots wide and differ only in height. The mask limits come from the larger
// one: 3024 - 1 and 4800 - 1.
constexpr CmyspoolProfile PROFILE = {
    .page_count = 2,
    .page_width = {3024, 3024},
    .page_height = {2400, 4800},
    .spool_io_bytes = 9072,
    .mask_x_limit = 3023,
    .mask_y_limit = 4799,
    .plane_player = PlanePlayer::expanded,
    .vector_y_offset = 0,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)

namespace {
// The table starts value-initialised, so a slot that neither these lines nor the common macro sets
// stays empty. Open, begin band and end band are the plain variants here.
constexpr SlotHandlers SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<cmyspool_open>;
    h[slot::begin_band] = slot_handler<cmyspool_begin_band>;
    h[slot::end_band] = slot_handler<cmyspool_end_band>;
    h[slot::driver_close] = slot_handler<cmyspool_close>;
    h[slot::set_option] = slot_handler<cmyspool_set_option_mapped>;
    h[slot::draw_span] = slot_handler<cmyspool_span>;
    h[slot::fill_polygon] = slot_handler<vector_fill_polygon>;
    h[slot::fill_rect] = slot_handler<cmyspool_fill_rect>;
    CMYSPOOL_COMMON_SLOTS(h);
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, SLOTS)
