// The dpalette module's slots: options, open with the recorder reset, the page
// setup before every exposure, three colour passes sent row by row, copies,
// the recorder's notice, close.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

struct DpResolution {
    int16_t width, y_max;
    uint16_t band_lines;
};
// The module's own tables.
extern const DpResolution DP_RESOLUTIONS[4];
extern DriverInfo dpalette_info;

inline constexpr uint16_t FILM_NOTICE_RESULT = 8;
inline constexpr uint16_t PACK_MAX_RUN = 128;
// The worst case, x y y x y y ...: four bytes for three pixels, at the widest row.
inline constexpr uint16_t PACKED_ROW_BYTES = (4 * 4096 + 2) / 3 + 2;

void dpalette_set_option(uint16_t number, uint16_t value);
void dpalette_set_string_option(int16_t id, FarPtr<const char> text);
uint16_t dpalette_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t dpalette_begin_band();
uint16_t dpalette_end_band();
uint16_t dpalette_close(uint16_t abort);

// One band row in the packed form; its first `blank` bytes are known to be 0.
// Returns the packed byte count.
uint16_t pack_line(const uint8_t* row, uint16_t width, uint16_t blank, uint8_t* output);
int16_t far_string_compare_nocase(FarPtr<const char> a, FarPtr<const char> b);
