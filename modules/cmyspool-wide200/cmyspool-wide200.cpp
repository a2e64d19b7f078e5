// Deliverable cmyspool-wide200: two page sizes by host page code, run-length rows played expanded.
#include "cmyspool/cmyspool.h"
#include "cmyspool/cmyspool_slots.h"

namespace {
constexpr CmyspoolProfile PROFILE = {
    .page_count = 2,
    .page_width = {2048, 2048},
    .page_height = {1600, 3200},
    .spool_io_bytes = 6144,
    .mask_x_limit = 2047,
    .mask_y_limit = 3199,
    .plane_player = PlanePlayer::expanded,
    .vector_y_offset = 0,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)
DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, CMYSPOOL_SLOTS)
