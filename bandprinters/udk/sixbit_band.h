// The star-command printer's graphics as text: every three band bytes become four
// characters of six bits each (value + 0x3F, "?" to "~"), and every run of two or
// more equal characters is written as its decimal length and the character. The
// digits lie below "?", so a reader always tells a count from data.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

inline constexpr uint8_t SIXBIT_OFFSET = 0x3F;

// Encodes n bytes (a multiple of 3) into destination, which holds at least 4n / 3
// bytes plus one; returns the number of bytes written. Runs end with the band.
uint16_t encode_band_sixbit(FarPtr<const uint8_t> source, uint16_t n, FarPtr<uint8_t> destination);
