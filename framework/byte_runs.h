// Scans and run-length coding of byte rows with the string instructions: a
// blank row or a long run costs a quarter or one instruction a byte, not a
// compiled loop's half dozen.
#pragma once
#include <stdint.h>

#include "far_ptr.h"

// The bytes up to and including the last non-zero one of the n at bytes (0 for a
// blank row): a backward scan a dword at a time.
uint16_t far_used_length(FarPtr<const uint8_t> bytes, uint16_t n);

// How many of the first `limit` bytes at bytes equal value, counted from the first.
uint16_t far_run_length(FarPtr<const uint8_t> bytes, uint8_t value, uint16_t limit);

// The n bytes (n at least 1) as pairs (count, value), each the value count + 1
// times: formed greedily from the left, a new pair at a changed byte or after 256
// repeats. At most most_pairs pairs are written at out; returns the number of
// pairs, or most_pairs + 1 when the row needs more (out then holds the first
// most_pairs). out + 2 * most_pairs must stay inside out's segment.
uint16_t code_run_pairs(FarPtr<const uint8_t> bytes, uint16_t n, FarPtr<uint8_t> out, uint16_t most_pairs);
