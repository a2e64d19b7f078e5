// Deliverable cmyspool-a3: four page sizes chosen by index, plane records sent as stored.
#include "cmyspool/cmyspool.h"

namespace {
constexpr CmyspoolProfile PROFILE = {
    .page_count = 4,
    .page_width = {2424, 3176, 3384, 2360},
    .page_height = {3183, 4983, 4843, 3390},
    .spool_io_bytes = 10152,
    .mask_x_limit = 3383,
    .mask_y_limit = 4982,
    .plane_player = PlanePlayer::as_stored,
    .vector_y_offset = 0,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)

namespace {
constexpr SlotHandlers SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<cmyspool_open>;
    h[slot::begin_band] = slot_handler<cmyspool_begin_band>;
    h[slot::end_band] = slot_handler<cmyspool_end_band>;
    h[slot::driver_close] = slot_handler<cmyspool_close>;
    h[slot::set_option] = slot_handler<cmyspool_set_option>;
    h[slot::draw_span] = slot_handler<cmyspool_span>;
    h[slot::fill_polygon] = slot_handler<vector_fill_polygon>;
    h[slot::fill_rect] = slot_handler<cmyspool_fill_rect>;
    CMYSPOOL_COMMON_SLOTS(h);
    return h;
}();
}  // namespace

DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, SLOTS)
