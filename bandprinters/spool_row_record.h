// Run-length records of one band row as the banded spoolers store them in their
// plane files: a 16-bit little-endian byte count n, then n / 2 pairs (count,
// value), each the value repeated count + 1 times. Records follow each other with
// nothing between them.
#pragma once
#include <stdint.h>

#include "framework/dos_file.h"
#include "framework/far_ptr.h"

// Codes row_bytes (at least 1) bytes of row into record: pairs formed greedily from the left, a
// new pair at a changed byte or after 256 repeats. Returns the record's whole
// size, n + 2. When level_marks (256 bytes) is given, the value of every pair
// started is marked there with 1.
uint16_t build_spool_row_record(FarPtr<const uint8_t> row, uint16_t row_bytes, FarPtr<uint8_t> record,
                                FarPtr<uint8_t> level_marks = {});

// Codes the row and appends it to the file with one write; false when the write
// did not take the whole record.
bool append_spool_row(uint16_t handle, FarPtr<const uint8_t> row, uint16_t row_bytes, FarPtr<uint8_t> record,
                      FarPtr<uint8_t> level_marks = {});

// Appends a record already built at record (size bytes) `rows` times, one write
// each as append_spool_row makes them: a blank band's rows, which all have the
// record of its first. False when a write did not take the whole record.
// Inline: a blank band costs no more than its writes.
inline bool append_spool_record_rows(uint16_t handle, FarPtr<const uint8_t> record, uint16_t size, uint16_t rows) {
    for (uint16_t r = 0; r < rows; ++r)
        if (file_write(handle, record, size) != (int16_t)size) return false;
    return true;
}

// Puts a plane file back at its start for the next page; truncate cuts what the
// last page left there (otherwise the next page overwrites it).
void restart_spool_file(uint16_t handle, bool truncate);

// Reads a plane file's records back through one buffer, refilling it from the
// record that did not fit. A failed read stores failure_status in *status.
struct SpoolRowReader {
    uint16_t handle;
    FarPtr<uint8_t> buffer;
    uint16_t capacity;        // bytes read at every fill
    uint16_t* status;         // the module's status word
    uint16_t failure_status;  // what a failed read puts there
    uint16_t end;             // offset in buffer past the valid bytes
    uint16_t current;         // offset of the current record
    uint16_t next;            // offset of the record after it
};

// Starts reading the file from its start.
void rewind_spool_rows(SpoolRowReader& reader);
// Makes the next record current; false when the status word is non-zero (a read
// failed now or earlier). A record that does not fit a full buffer counts as a
// failed read, so no record ever reaches past the valid bytes.
bool next_spool_row(SpoolRowReader& reader);
// The current record's pairs and their byte count n.
inline uint16_t spool_row_pair_bytes(const SpoolRowReader& r) {
    return (uint16_t)(r.buffer.get(r.current) | r.buffer.get((uint16_t)(r.current + 1)) << 8);
}
inline FarPtr<const uint8_t> spool_row_pairs(const SpoolRowReader& r) {
    return r.buffer + (uint16_t)(r.current + 2);
}
