// ESC/P 24-pin back end: ESC * bit images, 8-dot strips at 60 dpi down and
// 24-dot strips at 180, one pass per ink with CR between, 00 00 00 and LF after
// every strip.
#pragma once
#include <stdint.h>

void escp_select_colour(uint16_t plane);  // ESC r with 0x00, 0x02, 0x01, 0x04 for K, C, M, Y
uint16_t escp_graphics_header(uint16_t columns);
void escp_emit_band();         // over the module's planes
void escp_emit_band_colour();  // the same routine, bound by the four-ink modules
