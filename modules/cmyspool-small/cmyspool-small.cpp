// Deliverable cmyspool-small: one page above a 135-row margin of a 1600 x 2000 device, raster copies made by the printer.
#include "cmyspool/cmyspool.h"
#include "cmyspool/cmyspool_slots.h"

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
DEFINE_SLOT_TABLE(29, DefaultRoutine::bare_return, CMYSPOOL_SMALL_SLOTS)
