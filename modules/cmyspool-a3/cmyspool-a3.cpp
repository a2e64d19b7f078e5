// Deliverable cmyspool-a3: four page sizes chosen by index, plane records sent as stored.
#include "cmyspool/cmyspool.h"
#include "cmyspool/cmyspool_slots.h"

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
DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, CMYSPOOL_A3_SLOTS)
