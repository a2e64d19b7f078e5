// threepass: every band spooled to the plane files, and the page printed from
// them once per copy, yellow, magenta, cyan.
#include "bandprinters/spool_row_record.h"
#include "bandprinters/threepass/threepass.h"
#include "bandprinters/threepass/threepass_state.h"
#include "framework/byte_runs.h"
#include "framework/channel.h"
#include "framework/dos_file.h"
#include "framework/far_memory.h"

namespace {
const char PLANE_END[] = "\x1b%E";
const char PAGE_END[] = "\x1b" "5";

// One record per band row and plane, with one DOS write each. A band without a
// dot (one scan) writes one blank record for every row; blank is then true.
bool spool_band_rows(bool& blank) {
    FarPtr<const uint8_t> row = threepass_planes();
    const uint16_t row_bytes = (uint16_t)threepass.row_bytes;
    blank = far_used_length(row, (uint16_t)(THREEPASS_PLANES * threepass.plane_bytes)) == 0;
    if (blank) {
        const uint16_t size = build_spool_row_record(row, row_bytes, threepass_work());
        for (uint16_t plane = 0; plane < THREEPASS_PLANES; ++plane)
            if (!append_spool_record_rows((uint16_t)threepass.plane_handles[plane], threepass_work(), size,
                                          (uint16_t)threepass.band_rows))
                return false;
        return true;
    }
    for (uint16_t plane = 0; plane < THREEPASS_PLANES; ++plane) {
        for (uint16_t i = 0; i < threepass.band_rows; ++i) {
            if (!append_spool_row((uint16_t)threepass.plane_handles[plane], row, row_bytes, threepass_work()))
                return false;
            row = row + row_bytes;
        }
    }
    return true;
}

void send_skip_command(uint16_t amount) {
    const uint8_t command[5] = {0x1b, '%', '3', (uint8_t)amount, (uint8_t)(amount >> 8)};
    channel_write_near(command, sizeof command);
}

// The paper top, in device dots whatever the dot size.
void send_vertical_skip() {
    const uint16_t t = (uint16_t)threepass_papers.PAPER_TOP[threepass.paper_index];
    if (threepass_papers.word_skip || t <= 255) {
        send_skip_command(t);
        return;
    }
    const uint16_t first = (uint16_t)(t / 2);
    send_skip_command(first);
    send_skip_command((uint16_t)(t - first));
}

// Expands the current record behind the row command's header, less its last
// pair when that pair is of zeros; -1 for a record that is not one row of this
// page (a damaged spool file). zeros_ready is the length of the blank row the
// buffer already holds (none: 0xFFFF): a blank row of that length is not
// expanded again.
int16_t expand_record(const SpoolRowReader& reader, uint16_t header_bytes, uint16_t& zeros_ready) {
    const uint16_t n = spool_row_pair_bytes(reader);
    const uint16_t row_bytes = (uint16_t)threepass.row_bytes;
    if ((n & 1) != 0 || n < 2 || n > 2 * row_bytes) return -1;
    // FS stays on the pairs: the fills go through ES.
    const FsRef<const uint8_t>* pairs = spool_row_pairs(reader).fs();
    uint16_t width = 0;
    bool blank = true;
    for (uint16_t k = 0; k < n; k = (uint16_t)(k + 2)) {
        width = (uint16_t)(width + pairs[k] + 1);
        if (pairs[k + 1] != 0) blank = false;
    }
    if (width > row_bytes) return -1;
    const FarPtr<uint8_t> to = threepass_work() + header_bytes;
    if (blank) {
        const uint16_t len = (uint16_t)(width - (pairs[n - 2] + 1));
        if (len != zeros_ready) far_fill(to, 0, len);
        zeros_ready = len;
        return (int16_t)len;
    }
    zeros_ready = 0xFFFF;
    const uint16_t pair_end = pairs[n - 1] == 0 ? (uint16_t)(n - 2) : n;
    uint16_t len = 0;
    for (uint16_t k = 0; k < pair_end; k = (uint16_t)(k + 2)) {
        const uint16_t run = (uint16_t)(pairs[k] + 1);
        far_fill(to + len, pairs[k + 1], run);
        len = (uint16_t)(len + run);
    }
    return (int16_t)len;
}

// Prints the plane's rows; false when its file could not be read.
bool send_plane(uint16_t plane, uint16_t header_bytes) {
    SpoolRowReader reader = {(uint16_t)threepass.plane_handles[plane], threepass_planes(), THREEPASS_BAND_BYTES,
                             &threepass.status, THREEPASS_STATUS_FAILED, 0, 0, 0};
    rewind_spool_rows(reader);
    if (threepass.status != 0) return false;
    const uint16_t rows = (uint16_t)(threepass_info.y_max + 1);
    const FarPtr<uint8_t> command = threepass_work();
    uint16_t zeros_ready = 0xFFFF;
    for (uint16_t r = 0; r < rows; ++r) {
        if (!next_spool_row(reader)) return false;
        const int16_t len = expand_record(reader, header_bytes, zeros_ready);
        if (len < 0) {
            threepass.status = THREEPASS_STATUS_FAILED;
            return false;
        }
        if (len == 0) {
            channel_write_near("\n\n\n", (uint16_t)(3 - threepass.resolution_mode));
            continue;
        }
        command.set((uint16_t)(header_bytes - 2), (uint8_t)len);
        command.set((uint16_t)(header_bytes - 1), (uint8_t)((uint16_t)len >> 8));
        command.set((uint16_t)(header_bytes + len), '\n');
        channel_write(command, (uint16_t)(header_bytes + len + 1));
    }
    return true;
}

// One copy; false when a plane file could not be read (the copy is ended there).
bool send_spooled_page() {
    const FarPtr<uint8_t> header = threepass_work();
    uint16_t header_bytes = 0;
    if (threepass.resolution_mode != 2) {
        header.set(0, 0x1b);
        header.set(1, 'W');
        header.set(2, (uint8_t)(0x33 - threepass.resolution_mode));
        header_bytes = 3;
    }
    header.set(header_bytes, 0x1b);
    header.set((uint16_t)(header_bytes + 1), 'K');
    header_bytes = (uint16_t)(header_bytes + 4);

    for (int16_t plane = 2; plane >= 0; --plane) {
        send_vertical_skip();
        if (!send_plane((uint16_t)plane, header_bytes)) {
            channel_write_near(PAGE_END, 2);
            return false;
        }
        if (plane != 0) channel_write_near(PLANE_END, 3);
        file_seek((uint16_t)threepass.plane_handles[plane], 0, 0, 0);
    }
    channel_write_near(PAGE_END, 2);
    return true;
}
}  // namespace

uint16_t threepass_end_band() {
    if (threepass.status != 0) return 0;
    bool blank = false;
    if (!spool_band_rows(blank)) {
        threepass.status = THREEPASS_STATUS_FAILED;
        return 0;
    }
    DriverInfo& info = threepass_info;
    if (info.band_bottom != 0) {
        info.band_top = (int16_t)(info.band_top - threepass.band_rows);
        info.band_bottom = (int16_t)(info.band_bottom - threepass.band_rows);
        if (info.band_bottom < 0) info.band_bottom = 0;
        if (!blank) far_fill(threepass_planes(), 0, THREEPASS_BAND_BYTES);
        return 1;
    }
    info.band_top = info.y_max;
    info.band_bottom = (int16_t)(info.y_max - threepass.band_rows + 1);
    // copies 0 prints one copy; after a read failure no further copy starts.
    uint8_t copies = info.copies != 0 ? info.copies : 1;
    while (copies != 0) {
        --copies;
        if (!send_spooled_page()) break;
    }
    info.copies = 0xFF;
    // The next page writes from the start, also after a copy that ended early.
    for (uint16_t plane = 0; plane < THREEPASS_PLANES; ++plane)
        restart_spool_file((uint16_t)threepass.plane_handles[plane], false);
    far_fill(threepass_planes(), 0, THREEPASS_BAND_BYTES);
    return 0;
}
