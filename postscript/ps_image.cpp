// Grey images: RGB rows turned into 8-bit grey samples, sent as hexadecimal
// text to the image operator that ps_begin_image opened.
#include "framework/channel.h"
#include "postscript.h"
#include "ps_output.h"
#include "ps_state.h"

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

uint16_t hex_row_width;
int16_t rows_left;
uint8_t odd_height;  // the first row goes twice, to give the image an even height

inline constexpr uint16_t HEX_CHUNK_PIXELS = 64;

// One row of hex samples and its line end; a blank row is white and reads nothing.
void write_hex_row(FarPtr<const uint8_t> row, bool blank) {
    char text[2 * HEX_CHUNK_PIXELS];
    for (uint16_t done = 0; done < hex_row_width;) {
        uint16_t n = hex_row_width - done;
        if (n > HEX_CHUNK_PIXELS) n = HEX_CHUNK_PIXELS;
        for (uint16_t i = 0; i < n; ++i) {
            uint8_t grey = 0xFF;
            if (!blank) {
                const FarPtr<const uint8_t> px = row + (uint16_t)(3 * (done + i));
                grey = (uint8_t)((uint16_t)(30 * px.get(0) + 59 * px.get(1) + 11 * px.get(2)) / 100);
            }
            text[2 * i] = HEX_DIGITS[grey >> 4];
            text[2 * i + 1] = HEX_DIGITS[grey & 0x0F];
        }
        channel_write_near(text, (uint16_t)(2 * n));
        done += n;
    }
    ps_write_string("\r\n");
}

void take_row(FarPtr<const uint8_t> row, bool blank) {
    write_hex_row(row, blank);
    if (odd_height) {
        odd_height = 0;
        write_hex_row(row, blank);
    }
    rows_left -= 1;
    if (rows_left == 0) ps_write_string("grestore\r\n");
}

}  // namespace

// Rows the host never sent would make the image operator read the rest of the
// page as samples: they go out blank, and the image ends as a complete one.
void ps_finish_image() {
    while (rows_left > 0) take_row({}, true);
    rows_left = 0;
}

void ps_abandon_image() {
    rows_left = 0;
    odd_height = 0;
}

void ps_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows, int16_t dest_width, int16_t dest_height) {
    ps_finish_image();
    // An image without samples is not sent: no row of it could be read, and a
    // negative width would be taken as a huge unsigned one by the rows.
    if (width <= 0 || rows <= 0) return;
    odd_height = (uint8_t)(rows & 1);
    ps_printf("gsave\r\n%d %d translate %d %d scale\r\n", x, (int16_t)(y - dest_height + 1), dest_width, dest_height);
    ps_printf("/picstr %d string def\r\n", width);
    const int16_t h = (int16_t)(rows + odd_height);
    ps_printf("%d %d 8 [%d 0 0 %d 0 %d]\r\n", width, h, width, (int16_t)-h, h);
    ps_printf("{currentfile picstr readhexstring pop} image\r\n");
    hex_row_width = (uint16_t)width;
    rows_left = rows;
}

void ps_image_row(FarPtr<const uint8_t> row) {
    if (rows_left <= 0) return;
    take_row(row, false);
}
