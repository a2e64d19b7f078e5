// IBM-style 24-pin back end: a settable vertical unit, ESC [ g graphics with the
// data count + 1 and a mode byte, 8-dot strips at 72 dpi down, 24-dot at 180.
#pragma once
#include <stdint.h>

void ibm24_init();
void ibm24_graphics_header(uint16_t data_bytes);
void ibm24_emit_band();
void ibm24_restore();
