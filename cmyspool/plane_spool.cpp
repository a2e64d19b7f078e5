// Raster pages on disk: every band goes, plane by plane, as one record per row
// to that plane's temporary file; the bottom band plays the page to the printer
// and empties the files.
#include "cmyspool_state.h"
#include "cmyspool/row_record.h"
#include "framework/channel.h"
#include "framework/dos_file.h"

namespace {
constexpr uint8_t PAGE_START_BYTE = 0x02, PLANE_END_BYTE = 0x0C, PAGE_END_BYTE = 0x04;
// Staged bytes are written once less than this is left: every record fits it
// (at most 4 + 8 + 423 bytes).
constexpr uint16_t SPOOL_FLUSH_RESERVE = 500;

// Writes the staged bytes; any result other than their count is a fault.
bool write_staged(int16_t handle, uint16_t& staged) {
    if (staged == 0) return true;
    const int16_t written = file_write((uint16_t)handle, FarPtr<const uint8_t>::near(cmyspool_io_buffer), staged);
    const bool whole = written == (int16_t)staged;
    staged = 0;
    return whole;
}

bool spool_plane(uint8_t plane, RowMargin margin) {
    const uint16_t bytes = (uint16_t)cmyspool.bytes_per_row, capacity = cmyspool_profile.spool_io_bytes;
    const int16_t handle = cmyspool.spool_handles[plane];
    uint16_t staged = 0;
    for (int16_t r = 0; r < cmyspool.rows_per_band; ++r) {
        const uint8_t* row = cmyspool_planes[plane] + (uint16_t)r * bytes;
        staged = (uint16_t)(staged + code_plane_row(row, bytes, margin, cmyspool_io_buffer + staged));
        if (capacity - staged < SPOOL_FLUSH_RESERVE && !write_staged(handle, staged)) return false;
    }
    return write_staged(handle, staged);
}

void rewind(int16_t handle) { file_seek((uint16_t)handle, 0, 0, 0); }

void play_plane(int16_t handle) {
    switch (cmyspool_profile.plane_player) {
        case PlanePlayer::as_stored: play_plane_stored(handle); break;
        case PlanePlayer::expanded: play_plane_expanded(handle); break;
        case PlanePlayer::fixed_rows: play_plane_fixed_rows(handle); break;
    }
}

void send_byte(uint8_t b) { channel_write_near(&b, 1); }
}  // namespace

bool spool_plane_rows(RowMargin margin) {
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) {
        if (!spool_plane(p, margin)) {
            cmyspool.status = STATUS_SPOOL_WRITE_FAILED;
            return false;
        }
    }
    return true;
}

void play_spooled_page() {
    send_byte(PAGE_START_BYTE);
    for (int8_t p = PLANE_COUNT - 1; p >= 0; --p) {
        rewind(cmyspool.spool_handles[p]);
        play_plane(cmyspool.spool_handles[p]);
        if (p != 0) send_byte(PLANE_END_BYTE);
    }
    send_byte(PAGE_END_BYTE);
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) rewind(cmyspool.spool_handles[p]);
}

void play_plane_stored(int16_t handle) {
    const uint16_t capacity = cmyspool_profile.spool_io_bytes;
    for (;;) {
        const int16_t got = file_read((uint16_t)handle, FarPtr<uint8_t>::near(cmyspool_io_buffer), capacity);
        if (got < 0) cmyspool.status = STATUS_SPOOL_WRITE_FAILED;  // the page would go out short
        if (got <= 0) return;
        channel_write_near(cmyspool_io_buffer, (uint16_t)got);
    }
}

uint16_t raster_end_band(RowMargin margin, bool rearm_copies) {
    if (cmyspool.status != 0) return 0;
    if (!spool_plane_rows(margin)) return 0;
    DriverInfo& d = cmyspool_info;
    if (d.band_bottom != 0) {
        d.band_top = (int16_t)(d.band_top - cmyspool.rows_per_band);
        d.band_bottom = (int16_t)(d.band_bottom - cmyspool.rows_per_band);
        if (d.band_bottom < 0) d.band_bottom = 0;
        clear_planes();
        return 1;
    }
    d.band_top = (int16_t)(cmyspool.page_height - 1);
    d.band_bottom = (int16_t)(cmyspool.page_height - cmyspool.rows_per_band);
    // Once per copy; copies 0 spools the page but sends nothing. A read fault
    // stops the copies that would follow it.
    while (cmyspool.status == 0) {
        const uint8_t c = d.copies;
        d.copies = (uint8_t)(c - 1);
        if (c == 0) break;
        play_spooled_page();
    }
    if (rearm_copies) cmyspool.copies_armed = 1;
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) {
        const int16_t handle = cmyspool.spool_handles[p];
        rewind(handle);
        // A file that keeps its old records would print them with the next page.
        if (file_truncate((uint16_t)handle) != 0) cmyspool.status = STATUS_SPOOL_WRITE_FAILED;
    }
    clear_planes();
    return 0;
}
