// Six-bit 24-pin back end: columns as four six-bit bytes after a header with a
// four-digit decimal column count, one pass per ink, CR between, LF per strip.
#pragma once
#include <stdint.h>

void sixbit_select_colour(uint16_t plane);  // CR ESC b / c / m / y
void sixbit_graphics_header(uint16_t columns);
void sixbit_emit_band();       // over the module's planes
void sixbit_emit_band_mono();  // the same routine, bound by the one-plane module
