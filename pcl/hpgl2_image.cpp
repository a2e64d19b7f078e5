// Images of the PCL5 vector personality: HP-GL/2 is left for PCL raster graphics
// at the image's position and entered again after the last row.
#include "framework/channel.h"
#include "pcl5.h"
#include "plotter/send_command.h"

namespace {

struct VectorImage {
    int16_t x, y, width, height;
    uint16_t row_bytes;  // sent per row: (width + 7) / 8
    int16_t rows_left;
    bool raster_open;    // between the raster start and its end
} image;

// A page-wide row in one write; a wider one goes out in pieces of this size.
uint8_t converted[PCL5_ROW_BYTES];

void end_raster() {
    send_command("%c*rB", ESC);
    send_command("%c%%0B", ESC);  // back to HP-GL/2 at the previous pen position
    image.raster_open = false;
}

// Inverts the host's row (1 = ink) and moves it x & 7 bits to the left so that the
// first pixel is bit 7 of byte 0. The host's row holds ((x & 7) + width + 7) / 8
// bytes; a neighbour byte past it counts as no ink.
void send_converted_row(FarPtr<const uint8_t> row) {
    const uint16_t shift = (uint16_t)(image.x & 7);
    const uint16_t host_bytes = (uint16_t)((shift + image.width + 7) / 8);
    for (uint16_t done = 0; done < image.row_bytes;) {
        uint16_t n = (uint16_t)(image.row_bytes - done);
        if (n > sizeof converted) n = sizeof converted;
        const FsRef<const uint8_t>* src = row.fs();
        for (uint16_t i = 0; i < n; ++i) {
            const uint16_t j = (uint16_t)(done + i);
            const uint16_t here = (uint8_t)~src[j];
            const uint16_t next = j + 1 < host_bytes ? (uint8_t)~src[j + 1] : 0;
            converted[i] = (uint8_t)((uint16_t)((here << 8 | next) << shift) >> 8);
        }
        // Bits after the last pixel print nothing, whatever the host's padding was.
        if (done + n == image.row_bytes && (image.width & 7) != 0)
            converted[n - 1] &= (uint8_t) ~(0xFF >> (image.width & 7));
        channel_write_near(converted, n);
        done = (uint16_t)(done + n);
    }
}

}  // namespace

void hpgl2_finish_image() {
    if (image.raster_open) end_raster();
    image.rows_left = 0;
}

void hpgl2_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows) {
    hpgl2_finish_image();
    if (rows <= 0 || width < 0) return;  // nothing to send
    image = {x, y, width, rows, (uint16_t)((width + 7) / 8), rows, true};
    send_command("%c%%1A", ESC);  // PCL, with the cursor at the pen position
    send_command("%c*p", ESC);
    send_command("%dx%dY", x, (int16_t)(pcl5_info.y_max - y));
    send_command("%c*r0F", ESC);
    send_command("%c*r%dS", ESC, width);
    send_command("%c*r%dT", ESC, rows);
    send_command("%c*r1A", ESC);
}

// Rows after the announced count are dropped.
void hpgl2_image_row(FarPtr<const uint8_t> row) {
    if (image.rows_left <= 0) return;
    send_command("%c*b%dW", ESC, image.row_bytes);
    send_converted_row(row);
    if (--image.rows_left == 0) end_raster();
}
