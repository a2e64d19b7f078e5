/*
 * Prints a band as 24-row strips at 180 dpi down, with one pass for each plane that has dots. A
 * pass is the colour command from the hook, a header with the column count, the column data and a
 * CR. The line feed after a strip goes out even when the strip was blank, so later strips keep
 * their place.
 */
#include "raster/backends/sixbit24.h"

#include "framework/channel.h"
#include "framework/format.h"
#include "raster/backends/transposers.h"
#include "raster/device_hooks.h"

namespace {
// By x_resolution / 180 - 1: 180 and 360 dpi.
const char* const SIXBIT_HEADER_FORMATS[2] = {"\x1b;%4.4u", "\x1b\x1d%4.4u"};
// The first two literals are split because b and c are hex digits and would be read into the
// escape; m and y are not.
const char SIXBIT_COLOUR_SELECT[4][4] = {"\r\x1b" "b", "\r\x1b" "c", "\r\x1bm", "\r\x1by"};
const char CR[] = "\r";
const char LF[] = "\n";
}  // namespace

void sixbit_select_colour(uint16_t plane) {
    if (plane >= 4) return;
    channel_write_near(SIXBIT_COLOUR_SELECT[plane], 3);
}

void sixbit_graphics_header(uint16_t columns) {
    char header[12];
    format_to_buffer(FarPtr<char>::near(header),
                     FarPtr<const char>::near(SIXBIT_HEADER_FORMATS[x_resolution() / 180 - 1]), columns);
    // 85 columns are written as 0085, so both formats make six characters up to 9999 columns; the
    // terminating zero is not sent.
    channel_write_near(header, 6);
}

void sixbit_emit_band() {
    if (y_resolution() != 180) return;
    const FarPtr<uint8_t> columns_buffer = raster_buffers().column;
    const uint16_t rows = band_row_count();
    for (uint16_t strip = 0; strip < rows; strip = (uint16_t)(strip + 24)) {
        for (uint16_t plane = raster_band.planes; plane-- > 0;) {
            const int16_t extent = plane_extent(plane);
            if (extent < 0) continue;  // a blank plane prints nothing
            const int16_t b = transpose_sixbit24(band_row(plane, strip), columns_buffer, extent, raster_band.row_bytes);
            if (b <= 0) continue;
            // Four bytes make a column, rounded up: b = 341 gives 86 columns and 344 data bytes.
            const uint16_t columns = (uint16_t)((b + 3) / 4);
            device_hooks.device_select_colour(plane);
            sixbit_graphics_header(columns);
            channel_write(columns_buffer, (uint16_t)(columns * 4));
            channel_write_near(CR, 1);
        }
        channel_write_near(LF, 1);
    }
}

void sixbit_emit_band_mono() { sixbit_emit_band(); }
