// Players that rewrite the plane records on their way to the printer. They
// walk the file in io_buffer chunks; a record cut by the chunk's end is read
// again, whole, at the start of the next chunk.
#include "cmyspool_state.h"
#include "framework/channel.h"
#include "framework/dos_file.h"
#include "framework/far_memory.h"

namespace {
constexpr uint8_t RECORD_HEAD_BYTES = 4;
constexpr uint8_t RAW_ROW_FORM = 0x4B;  // "\x1bK"; any other form byte is "\x1bL"
constexpr uint16_t FIXED_ROW_BYTES = 216;

// Expands the record's pairs into out, at most `room` bytes; returns the count.
uint16_t expand_pairs(const uint8_t* pairs, uint8_t k, uint8_t* out, uint16_t room) {
    uint16_t m = 0;
    for (uint8_t i = 0; i < k && m < room; ++i) {
        uint16_t run = (uint16_t)(pairs[2 * i] + 1);
        if (run > room - m) run = (uint16_t)(room - m);
        far_fill(FarPtr<uint8_t>::near(out + m), pairs[2 * i + 1], run);
        m = (uint16_t)(m + run);
    }
    return m;
}

void send_raw_row(uint8_t* scratch, uint16_t m) {
    scratch[0] = 0x1B;
    scratch[1] = RAW_ROW_FORM;
    scratch[2] = (uint8_t)(m >> 8);
    scratch[3] = (uint8_t)m;
    channel_write_near(scratch, (uint16_t)(RECORD_HEAD_BYTES + m));
}

// One whole record at `record` (its length already checked): sent in the
// player's form.
using RecordPlayer = void (*)(const uint8_t* record);

void play_expanded_record(const uint8_t* record) {
    if (record[1] == RAW_ROW_FORM) {
        channel_write_near(record, (uint16_t)(RECORD_HEAD_BYTES + (record[2] << 8 | record[3])));
        return;
    }
    uint8_t* scratch = player_scratch();
    send_raw_row(scratch, expand_pairs(record + 4, record[3], scratch + 4, (uint16_t)cmyspool.bytes_per_row));
}

void play_fixed_record(const uint8_t* record) {
    uint8_t* scratch = player_scratch();
    uint8_t* row = scratch + RECORD_HEAD_BYTES;
    uint16_t m;
    if (record[1] == RAW_ROW_FORM) {
        m = (uint16_t)(record[2] << 8 | record[3]);
        if (m > FIXED_ROW_BYTES) m = FIXED_ROW_BYTES;
        for (uint16_t i = 0; i < m; ++i) row[i] = record[4 + i];
    } else {
        m = expand_pairs(record + 4, record[3], row, FIXED_ROW_BYTES);
    }
    for (uint16_t i = m; i < FIXED_ROW_BYTES; ++i) row[i] = 0;
    send_raw_row(scratch, FIXED_ROW_BYTES);
}

uint16_t record_length(const uint8_t* record) {
    const uint16_t n = (uint16_t)(record[2] << 8 | record[3]);
    return (uint16_t)(RECORD_HEAD_BYTES + (record[1] == RAW_ROW_FORM ? n : 2 * record[3]));
}

void walk_plane(int16_t handle, RecordPlayer play) {
    const uint16_t capacity = cmyspool_profile.spool_io_bytes;
    const uint8_t* chunk = cmyspool_io_buffer;
    for (;;) {
        const int16_t got = file_read((uint16_t)handle, FarPtr<uint8_t>::near(cmyspool_io_buffer), capacity);
        if (got < 0) cmyspool.status = STATUS_SPOOL_WRITE_FAILED;
        if (got <= 0) return;
        const uint16_t size = (uint16_t)got;
        uint16_t at = 0;
        while (at < size) {
            // Bytes outside records (blank rows) pass as they are, several at once.
            uint16_t plain = at;
            while (plain < size && chunk[plain] != 0x1B) ++plain;
            if (plain != at) {
                channel_write_near(chunk + at, (uint16_t)(plain - at));
                at = plain;
                continue;
            }
            const uint16_t left = (uint16_t)(size - at);
            if (left >= RECORD_HEAD_BYTES && record_length(chunk + at) <= left) {
                play(chunk + at);
                at = (uint16_t)(at + record_length(chunk + at));
                continue;
            }
            // Cut by the chunk's end. At the file's end, or with a record that no
            // chunk can hold, the plane is damaged: it ends here.
            if (size < capacity || at == 0) {
                cmyspool.status = STATUS_SPOOL_WRITE_FAILED;
                return;
            }
            const uint32_t back = (uint32_t)-(int32_t)left;
            file_seek((uint16_t)handle, 1, (uint16_t)back, (uint16_t)(back >> 16));
            break;
        }
    }
}
}  // namespace

void play_plane_expanded(int16_t handle) { walk_plane(handle, play_expanded_record); }
void play_plane_fixed_rows(int16_t handle) { walk_plane(handle, play_fixed_record); }
