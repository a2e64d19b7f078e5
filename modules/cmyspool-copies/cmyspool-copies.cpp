// Deliverable cmyspool-copies: two page sizes by host page code, raster copies made by the printer.
#include "cmyspool/cmyspool.h"
#include "cmyspool/cmyspool_slots.h"

namespace {
constexpr CmyspoolProfile PROFILE = {
    .page_count = 2,
    .page_width = {2400, 3024},
    .page_height = {3024, 4800},
    .spool_io_bytes = 9072,
    .mask_x_limit = 3023,
    .mask_y_limit = 4799,
    .plane_player = PlanePlayer::as_stored,
    .vector_y_offset = 0,
};
}  // namespace

DEFINE_CMYSPOOL_MODULE(PROFILE)
DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, CMYSPOOL_COPIES_SLOTS)
