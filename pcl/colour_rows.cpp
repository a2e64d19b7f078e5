// PCL compression mode 2 (literal groups and runs) of the colour printer's plane
// rows, built in place in the work area and sent one write per plane row.
#include "framework/byte_runs.h"
#include "framework/channel.h"
#include "pclcolour.h"

namespace {
constexpr uint16_t HEADER_BYTES = 7;  // ESC * b, three digits, the letter
constexpr uint8_t LONGEST_RUN_FOLLOWERS = 127;  // a run group repeats at most 128 times
constexpr uint8_t LITERAL_ROOM = 125;  // a literal group this long can still take two bytes
}  // namespace

uint16_t compress_plane_row(const uint8_t* row, uint16_t row_bytes, char letter) {
    uint8_t* const out = pclcolour_work_area;
    uint8_t* const payload = out + HEADER_BYTES;
    const FarPtr<const uint8_t> from = FarPtr<const uint8_t>::near(row);
    const uint16_t end = far_used_length(from, row_bytes);  // trailing zero bytes are not sent

    uint16_t length = 0;
    int16_t literal = -1;  // payload index of the open literal group's control byte
    for (uint16_t i = 0; i < end;) {
        const uint8_t b = row[i++];
        // Bytes that follow and equal b: a scan only once one does.
        uint8_t k = 0;
        if (i < end && row[i] == b) {
            const uint16_t left = (uint16_t)(end - i);
            k = (uint8_t)far_run_length(from + i, b, left < LONGEST_RUN_FOLLOWERS ? left : LONGEST_RUN_FOLLOWERS);
            i = (uint16_t)(i + k);
        }
        if (k >= 2) {
            payload[length++] = (uint8_t)(256 - k);
            payload[length++] = b;
            literal = -1;
        } else if (literal >= 0 && payload[literal] <= LITERAL_ROOM) {
            payload[literal] = (uint8_t)(payload[literal] + k + 1);
            payload[length++] = b;
            if (k == 1) payload[length++] = b;
        } else if (k == 0) {
            literal = (int16_t)length;
            payload[length++] = 0;
            payload[length++] = b;
        } else {
            payload[length++] = 0xFF;
            payload[length++] = b;
            literal = -1;
        }
    }
    out[0] = 0x1B;
    out[1] = '*';
    out[2] = 'b';
    out[3] = (uint8_t)('0' + length / 100);
    out[4] = (uint8_t)('0' + (length / 10) % 10);
    out[5] = (uint8_t)('0' + length % 10);
    out[6] = (uint8_t)letter;
    channel_write_near(out, (uint16_t)(HEADER_BYTES + length));
    return (uint16_t)(HEADER_BYTES + length);
}

bool send_colour_band() {
    const PclColourBand& band = pclcolour_band;
    const uint16_t rows = (uint16_t)(pclcolour_info.band_top - pclcolour_info.band_bottom + 1);
    // A white band (one scan) sends one compressed white row for every plane row:
    // it is coded once and sent again with the plane's letter.
    const uint16_t planes_bytes = (uint16_t)(3 * band.plane_bytes);
    const FarPtr<const uint8_t> band_start = FarPtr<const uint8_t>::near(pclcolour_band_buffer);
    if (far_run_length(band_start, 0xFF, planes_bytes) == planes_bytes) {
        const uint16_t sent = compress_plane_row(pclcolour_band_buffer, band.row_bytes, 'V');
        for (uint16_t k = 1; k < 3 * rows; ++k) {
            pclcolour_work_area[HEADER_BYTES - 1] = k % 3 == 2 ? 'W' : 'V';
            channel_write_near(pclcolour_work_area, sent);
        }
        return true;
    }
    for (uint16_t r = 0; r < rows; ++r) {
        const uint8_t* red = pclcolour_band_buffer + r * band.row_bytes;
        compress_plane_row(red, band.row_bytes, 'V');
        compress_plane_row(red + band.plane_bytes, band.row_bytes, 'V');
        compress_plane_row(red + 2 * band.plane_bytes, band.row_bytes, 'W');
    }
    return false;
}
