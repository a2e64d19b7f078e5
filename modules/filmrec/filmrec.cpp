// Deliverable filmrec: its own tables and the kind code it is built from.
#include "filmrec/portrec/portrec_driver.h"
#include "filmrec/film_module.h"
#include "framework/band_test.h"
#include "framework/module.h"

// Gives the film recorder module its data: port, resolution, mode and raster layout tables, a
// writable driver record, and the slot table that leads the host to the filmrec open, band, close
// and option routines.
const FilmrecPort FILMREC_PORTS[5] = {
    {0x3BC, &PARALLEL_PORT_OPS},
    {0x378, &PARALLEL_PORT_OPS},
    {0x278, &PARALLEL_PORT_OPS},
    {0x3F8, &SERIAL_PORT_OPS},
    {0x2F8, &SERIAL_PORT_OPS},
};

const FilmrecResolution FILMREC_RESOLUTIONS[4] = {
    {512, 16},
    {1024, 8},
    {2048, 8},
    {4096, 4},
};

// The second number is two thirds of the first, rounded: 4096 x 2 / 3 = 2730.67 gives 2731.
const FilmrecMode FILMREC_MODES[2] = {
    {2048, 1365},
    {4096, 2731},
};

const RasterLayout RASTER_LAYOUT = {
    .image_last = 0x02,
    .stride = 0x04,
    .height = 0x06,
    .left_skip = 0x08,
    .current_row = 0x0A,
    .first_area = 0x0E,
    .clip = 0x10,
};

DriverInfo filmrec_info = FILM_DRIVER_INFO;

namespace {
constexpr SlotHandlers SLOTS = film_slot_handlers<filmrec_open, filmrec_begin_band, filmrec_end_band, filmrec_close,
                                                  filmrec_set_option, filmrec_set_string_option>();
}  // namespace

BAND_TEST_INFO(filmrec_info);

DEFINE_SLOT_TABLE(28, DefaultRoutine::bare_return, SLOTS)
