/*
 * Sends plane 0 of a band as seven-row strips of column bytes inside a graphics frame that ETX
 * opens and ETX STX closes. The frame spans the bands of a page: the band at the top opens it, the
 * one that reaches row 0 closes it, and in_graphics carries the open state between calls. ETX also
 * starts the control pairs within the frame, so data goes through send_escaped, which finds the
 * bytes to double with find_byte.
 */
#include "raster/backends/etx7.h"

#include "framework/channel.h"
#include "raster/backends/transposers.h"
#include "raster/device_hooks.h"

uint16_t in_graphics = 0;

namespace {
const uint8_t CAN = 0x18, FS = 0x1C, ETX = 0x03, FF = 0x0C;
const uint8_t STRIP_END[2] = {0x03, 0x0E};     // ETX SO
const uint8_t GRAPHICS_END[2] = {0x03, 0x02};  // ETX STX
const char RESOLUTION_72[] = "\x1bP";
const char RESOLUTION_144[] = "\x1bR";

// The column bytes with every ETX among them sent twice.
void send_escaped(FarPtr<const uint8_t> bytes, uint16_t count) {
    while (count > 0) {
        const uint16_t k = find_byte(bytes, ETX, count);
        if (k == count) {
            channel_write(bytes, count);
            return;
        }
        // For 41 03 42, k is 1: 41 03 goes out, then the extra 03, and the next turn sends 42.
        channel_write(bytes, (uint16_t)(k + 1));
        channel_write_near(&ETX, 1);
        bytes = bytes + (uint16_t)(k + 1);
        count = (uint16_t)(count - k - 1);
    }
}
}  // namespace

// One repeated scan: a column strip is searched at one instruction a byte.
uint16_t find_byte(FarPtr<const uint8_t> buffer, uint8_t value, uint16_t count) {
    // With a zero count repne scasb compares nothing and leaves the zero flag as it was, so found
    // would mean nothing.
    if (count == 0) return 0;
    uint32_t di = buffer.offset, cx = count;
    bool found;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[segment], %%es\n\t"
        "repne scasb\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx), "=@ccz"(found)
        : [segment] "r"(buffer.segment), "a"(value)
        : "memory");
    // cx has already counted the matching byte: a match at index 1 of 3 leaves 1, and 3 - 1 - 1 =
    // 1. A match on the last byte leaves 0 just as no match does, so the flag has to decide.
    return found ? (uint16_t)(count - (uint16_t)cx - 1) : count;
}

void etx7_init() {
    channel_write_near(&CAN, 1);
    channel_write_near(&FS, 1);
    channel_write_near(x_resolution() == 72 ? RESOLUTION_72 : RESOLUTION_144, 2);
}

void etx7_emit_band() {
    if (driver_info.band_top == driver_info.y_max) {
        channel_write_near(&ETX, 1);
        in_graphics = 1;
    }
    const FarPtr<uint8_t> columns_buffer = raster_buffers().column;
    const uint16_t rows = band_row_count();
    for (uint16_t strip = 0; strip < rows; strip = (uint16_t)(strip + 7)) {
        const int16_t n =
            transpose_7(band_row(0, strip), columns_buffer, raster_band.right_extent, raster_band.row_bytes);
        if (n > 0) send_escaped(columns_buffer, (uint16_t)n);
        // A blank strip still sends its end, which keeps the strips below it in place.
        channel_write_near(STRIP_END, 2);
    }
    if (driver_info.band_bottom == 0) {
        channel_write_near(GRAPHICS_END, 2);
        in_graphics = 0;
    }
}

void etx7_restore() {
    if (in_graphics != 0) {
        channel_write_near(GRAPHICS_END, 2);
        channel_write_near(&FF, 1);
        in_graphics = 0;  // the frame is closed now: a later close must not close it again
    }
    channel_write_near(&CAN, 1);
}
