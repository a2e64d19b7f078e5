#include "spool_row_record.h"

#include "framework/byte_runs.h"
#include "framework/dos_file.h"

uint16_t build_spool_row_record(FarPtr<const uint8_t> row, uint16_t row_bytes, FarPtr<uint8_t> record,
                                FarPtr<uint8_t> level_marks) {
    // The blank tail is found by a scan and coded at once: it starts a run of its
    // own (the byte before it is not 0), greedy in pairs of 256 like any other.
    const uint16_t used = far_used_length(row, row_bytes);
    uint16_t pairs = used != 0 ? code_run_pairs(row, used, record + 2, used) : 0;
    FsRef<uint8_t>* pair = (record + (uint16_t)(2 + 2 * pairs)).fs();
    for (uint16_t blank = (uint16_t)(row_bytes - used); blank != 0; pair += 2, ++pairs) {
        const uint16_t run = blank > 256 ? 256 : blank;
        pair[0] = (uint8_t)(run - 1);
        pair[1] = 0;
        blank = (uint16_t)(blank - run);
    }
    if (!level_marks.is_null()) {
        for (uint16_t k = 0; k < pairs; ++k) level_marks.set(record.get((uint16_t)(3 + 2 * k)), 1);
    }
    const uint16_t n = (uint16_t)(2 * pairs);
    record.set(0, (uint8_t)n);
    record.set(1, (uint8_t)(n >> 8));
    return (uint16_t)(n + 2);
}

bool append_spool_row(uint16_t handle, FarPtr<const uint8_t> row, uint16_t row_bytes, FarPtr<uint8_t> record,
                      FarPtr<uint8_t> level_marks) {
    const uint16_t size = build_spool_row_record(row, row_bytes, record, level_marks);
    return file_write(handle, record, size) == (int16_t)size;
}

void restart_spool_file(uint16_t handle, bool truncate) {
    file_seek(handle, 0, 0, 0);
    if (truncate) file_truncate(handle);
}

namespace {
void fill(SpoolRowReader& r) {
    const int16_t got = file_read(r.handle, r.buffer, r.capacity);
    if (got <= 0) *r.status = r.failure_status;
    r.end = got > 0 ? (uint16_t)got : 0;
    r.current = 0;
}

uint16_t record_size_at(const SpoolRowReader& r, uint16_t at) {
    return (uint16_t)(2 + (r.buffer.get(at) | r.buffer.get((uint16_t)(at + 1)) << 8));
}

// The record at `at` lies whole inside the valid bytes (32-bit sums: a garbled
// count must not wrap past the end).
bool fits(const SpoolRowReader& r, uint16_t at) {
    if ((uint32_t)at + 2 > r.end) return false;
    return (uint32_t)at + record_size_at(r, at) <= r.end;
}
}  // namespace

void rewind_spool_rows(SpoolRowReader& r) {
    file_seek(r.handle, 0, 0, 0);
    fill(r);
    r.next = 0;
}

bool next_spool_row(SpoolRowReader& r) {
    r.current = r.next;
    if (!fits(r, r.current)) {
        // Back to the current record's first byte, then read from there.
        const int32_t back = (int32_t)r.current - (int32_t)r.end;
        file_seek(r.handle, 1, (uint16_t)back, (uint16_t)((uint32_t)back >> 16));
        fill(r);
        if (r.end != 0 && !fits(r, 0)) *r.status = r.failure_status;
    }
    r.next = (uint16_t)(r.current + record_size_at(r, r.current));
    return *r.status == 0;
}
