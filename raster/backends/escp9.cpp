/*
 * Prints a band as eight-dot ESC/P graphics, with the line feed doing a different job at each
 * vertical resolution. Below 216 dpi a strip is eight neighbouring rows and a line feed moves past
 * it. At 216 dpi a line feed moves a single row, and three passes fill the gaps between the pins.
 * Both cases rely on the spacing that escp9_init_spacing sends, so it has to run before the first
 * band.
 */
#include "raster/backends/escp9.h"

#include "framework/channel.h"
#include "raster/backends/transposers.h"
#include "raster/device_hooks.h"

namespace {
const uint8_t LINE_SPACING_216[3] = {0x1B, '3', 0x01};  // 1/216 inch
const uint8_t ESCP9_COLOUR_BYTES[4] = {0x00, 0x02, 0x01, 0x04};
const char ESCP_COLOUR_DIGITS[] = "0214";
// By x_resolution / 60: the density letter, 0 where there is none.
const uint8_t DENSITY_COMMANDS[5] = {0, 'K', 'L', 0, 'Z'};
const char INTERLEAVE_TRAILER[] = "\x1bJ\x16\r";  // 22/216 inch: with two 1/216 feeds, one group
const char CR[] = "\r";
const char LF[] = "\n";

// stride is the byte distance between rows that share a column byte: row_bytes takes neighbouring
// rows, three times that takes every third row.
void emit_strip_planes(uint16_t first_row, uint16_t stride, FarPtr<uint8_t> columns_buffer) {
    for (uint16_t plane = raster_band.planes; plane-- > 0;) {
        const int16_t extent = plane_extent(plane);
        if (extent < 0) continue;  // a blank plane prints nothing
        const int16_t b = transpose_8(band_row(plane, first_row), columns_buffer, extent, stride);
        if (b <= 0) continue;
        device_hooks.device_select_colour(plane);
        escp9_graphics_header((uint16_t)b);
        channel_write(columns_buffer, (uint16_t)b);
        channel_write_near(CR, 1);
    }
}
}  // namespace

void escp9_init_spacing() {
    channel_write_near(y_resolution() == 216 ? LINE_SPACING_216 : escp9_dialect.line_spacing_72, 3);
}

void escp9_select_colour(uint16_t plane) {
    if (plane >= 4) return;
    const uint8_t command[4] = {0x0D, 0x1B, 0x72, ESCP9_COLOUR_BYTES[plane]};
    channel_write_near(command, 4);
}

void escp_select_colour_digits(uint16_t plane) {
    // The table holds characters, so plane 1 sends the digit 2 (0x32), not the byte 0x02 that
    // escp9_select_colour sends.
    const uint8_t command[3] = {0x1B, 'r', (uint8_t)ESCP_COLOUR_DIGITS[plane]};
    channel_write_near(command, 3);
}

uint16_t escp9_graphics_header(uint16_t columns) {
    // 120 dpi gives index 2, the letter L; a zero entry sends nothing and returns 0.
    const uint8_t letter = DENSITY_COMMANDS[x_resolution() / 60];
    if (letter == 0) return 0;
    const uint8_t header[4] = {0x1B, letter, (uint8_t)columns, (uint8_t)(columns >> 8)};
    channel_write_near(header, 4);
    return 1;
}

void escp9_emit_band() {
    const FarPtr<uint8_t> columns_buffer = raster_buffers().column;
    const uint16_t rows = band_row_count();
    const uint16_t row_bytes = raster_band.row_bytes;
    if (y_resolution() < 216) {
        for (uint16_t strip = 0; strip < rows; strip = (uint16_t)(strip + 8)) {
            emit_strip_planes(strip, row_bytes, columns_buffer);
            channel_write_near(LF, 1);
        }
        return;
    }
    // Pass p prints rows g + p, g + p + 3, ... g + p + 21 of each 24-row group.
    for (uint16_t group = 0; group < rows; group = (uint16_t)(group + 24)) {
        for (uint16_t pass = 0; pass < 3; ++pass) {
            emit_strip_planes((uint16_t)(group + pass), (uint16_t)(3 * row_bytes), columns_buffer);
            // The feeds add up to 1 + 1 + 22 = 24 rows, the start of the next group; a plain line
            // feed after the last pass would make it 3.
            if (pass < 2) channel_write_near(LF, 1);
            else channel_write_near(INTERLEAVE_TRAILER, 4);
        }
    }
}

void escp9_emit_band_colour() { escp9_emit_band(); }
