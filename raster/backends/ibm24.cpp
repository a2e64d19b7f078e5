/*
 * Prints plane 0 of a band as IBM-style 24-pin graphics. ibm24_init has to come first: it sets the
 * vertical unit and a feed of 24 units, which makes one line feed equal one strip in
 * ibm24_emit_band. A blank strip sends just that line feed. ibm24_restore sets the 1/216 inch unit
 * and the text line spacing.
 */
#include "raster/backends/ibm24.h"

#include "framework/channel.h"
#include "raster/backends/transposers.h"
#include "raster/device_hooks.h"

namespace {
// By x_resolution / 60; 0xFF: no graphics mode at that resolution.
const uint8_t IBM24_MODE_BYTES[7] = {0xFF, 0x00, 0x09, 0x0B, 0x03, 0xFF, 0x0C};
const uint8_t UNIT_180[9] = {0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xB4, 0x00};
const uint8_t UNIT_216[9] = {0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xD8, 0x00};
// The literal is split because the 3 would otherwise be read as one more digit of the hex escape.
const char LINE_FEED_24_UNITS[] = "\x1b" "3\x18";
const char TEXT_LINE_SPACING[] = "\x1b" "2";
const char CR[] = "\r";
const char LF[] = "\n";
}  // namespace

void ibm24_init() {
    // 24 units are 24 rows at 180 dpi, and 24/216 inch is 8 rows at 72 dpi.
    channel_write_near(y_resolution() == 180 ? UNIT_180 : UNIT_216, 9);
    channel_write_near(LINE_FEED_24_UNITS, 3);
}

void ibm24_graphics_header(uint16_t data_bytes) {
    const uint8_t mode = IBM24_MODE_BYTES[x_resolution() / 60];
    if (mode == 0xFF) return;
    // The mode byte is counted too: 300 data bytes give 301 = 0x012D, sent as 2D 01.
    const uint16_t n = (uint16_t)(data_bytes + 1);
    const uint8_t header[6] = {0x1B, '[', 'g', (uint8_t)n, (uint8_t)(n >> 8), mode};
    channel_write_near(header, 6);
}

void ibm24_emit_band() {
    const uint16_t y_dpi = y_resolution();
    if (y_dpi != 72 && y_dpi != 180) return;
    const bool eight_dot = y_dpi == 72;
    const uint16_t strip_rows = eight_dot ? 8 : 24;
    const FarPtr<uint8_t> columns_buffer = raster_buffers().column;
    const uint16_t rows = band_row_count();
    for (uint16_t strip = 0; strip < rows; strip = (uint16_t)(strip + strip_rows)) {
        const FarPtr<const uint8_t> source = band_row(0, strip);
        int16_t b = eight_dot ? transpose_8(source, columns_buffer, raster_band.right_extent, raster_band.row_bytes)
                              : transpose_24(source, columns_buffer, raster_band.right_extent, raster_band.row_bytes);
        if (b > 0) {
            // b = 100 becomes 102, or 34 columns; the header and the write below must use the same
            // figure.
            if (!eight_dot) b = (int16_t)(((b + 2) / 3) * 3);  // whole columns
            ibm24_graphics_header((uint16_t)b);
            channel_write(columns_buffer, (uint16_t)b);
            channel_write_near(CR, 1);
        }
        channel_write_near(LF, 1);
    }
}

void ibm24_restore() {
    channel_write_near(UNIT_216, 9);
    channel_write_near(TEXT_LINE_SPACING, 2);
}
