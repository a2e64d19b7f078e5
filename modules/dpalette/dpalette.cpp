// Deliverable dpalette: its own tables and the kind code it is built from.
#include "filmrec/dpalette/palette_driver.h"
#include "filmrec/film_module.h"
#include "framework/band_test.h"
#include "framework/module.h"

const DpResolution DP_RESOLUTIONS[4] = {
    {512, 511, 16},
    {1024, 1023, 8},
    {2048, 1366, 8},
    {4096, 2700, 4},
};

// Designated initialisers must keep the order in which RasterLayout declares its members.
// image_last has no place in this record, hence the marker.
const RasterLayout RASTER_LAYOUT = {
    .image_last = NOT_IN_RECORD,
    .stride = 0x02,
    .height = 0x04,
    .left_skip = 0x06,
    .current_row = 0x08,
    .first_area = 0x0C,
    .clip = 0x0E,
};

// A separate, writable object that starts with the values of FILM_DRIVER_INFO.
DriverInfo dpalette_info = FILM_DRIVER_INFO;

namespace {
// Handlers are matched by position, so keep this order: open, begin band, end band, close, option,
// string option.
constexpr SlotHandlers SLOTS = film_slot_handlers<dpalette_open, dpalette_begin_band, dpalette_end_band, dpalette_close,
                                                  dpalette_set_option, dpalette_set_string_option>();
}  // namespace

BAND_TEST_INFO(dpalette_info);

DEFINE_SLOT_TABLE(28, DefaultRoutine::bare_return, SLOTS)
