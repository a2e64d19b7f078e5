/*
 * Turns a raster band into ESC/P 24-pin graphics. The band is cut into strips, and each plane with
 * dots is transposed into one shared column buffer, then sent as colour command, graphics header,
 * data and CR, so that the next plane prints over the same strip. A trailer and a line feed then
 * step to the next strip.
 */
#include "raster/backends/escp24.h"

#include "framework/channel.h"
#include "raster/backends/transposers.h"
#include "raster/device_hooks.h"

namespace {
// By x_resolution / 30; 0xFF: no bit-image mode at that resolution.
const uint8_t ESCP_MODE_BYTES[13] = {0xFF, 0xFF, 0x00, 0x26, 0x21, 0xFF, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x28};
const uint8_t ESCP_COLOUR_BYTES[4] = {0x00, 0x02, 0x01, 0x04};
const uint8_t STRIP_TRAILER[3] = {0x00, 0x00, 0x00};
const char CR[] = "\r";
const char LF[] = "\n";
}  // namespace

void escp_select_colour(uint16_t plane) {
    const uint8_t command[3] = {0x1B, 'r', ESCP_COLOUR_BYTES[plane]};
    channel_write_near(command, 3);
}

uint16_t escp_graphics_header(uint16_t columns) {
    // 180 dpi gives index 180 / 30 = 6, mode 0x27.
    const uint8_t mode = ESCP_MODE_BYTES[x_resolution() / 30];
    if (mode == 0xFF) return 0;
    // The count is in columns, not bytes, low byte first: 360 = 0x0168 goes out as 68 01.
    const uint8_t header[5] = {0x1B, '*', mode, (uint8_t)columns, (uint8_t)(columns >> 8)};
    channel_write_near(header, 5);
    return 1;
}

void escp_emit_band() {
    const uint16_t y_dpi = y_resolution();
    if (y_dpi != 60 && y_dpi != 180) return;
    const bool eight_dot = y_dpi == 60;  // a line feed of 24/180 inch is 8 rows at 60, 24 at 180
    const uint16_t strip_rows = eight_dot ? 8 : 24;
    const FarPtr<uint8_t> columns_buffer = raster_buffers().column;
    const uint16_t rows = band_row_count();
    for (uint16_t strip = 0; strip < rows; strip = (uint16_t)(strip + strip_rows)) {
        // Counts down to plane 0, so black goes on last, over the other inks.
        for (uint16_t plane = raster_band.planes; plane-- > 0;) {
            const int16_t extent = plane_extent(plane);
            if (extent < 0) continue;  // a blank plane prints nothing
            const FarPtr<const uint8_t> source = band_row(plane, strip);
            int16_t b = eight_dot ? transpose_8(source, columns_buffer, extent, raster_band.row_bytes)
                                  : transpose_24(source, columns_buffer, extent, raster_band.row_bytes);
            if (b <= 0) continue;
            // A 24-dot column takes three bytes, so a partly filled last one is rounded up: b =
            // 100 gives 34 columns and 102 data bytes.
            const uint16_t columns = eight_dot ? (uint16_t)b : (uint16_t)((b + 2) / 3);
            const uint16_t data = eight_dot ? columns : (uint16_t)(columns * 3);
            device_hooks.device_select_colour(plane);
            escp_graphics_header(columns);
            channel_write(columns_buffer, data);
            channel_write_near(CR, 1);
        }
        // Sent for a blank strip too, since the paper must still move.
        channel_write_near(STRIP_TRAILER, 3);
        channel_write_near(LF, 1);
    }
}

void escp_emit_band_colour() { escp_emit_band(); }
