// ETX 7-dot back end: 7-row strips in an ETX-framed stream, ETX data bytes
// doubled; remembers an open graphics frame so an abandoned job can close it.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

extern uint16_t in_graphics;

void etx7_init();
void etx7_emit_band();
void etx7_restore();
// Index of the first of count bytes equal to value, or count when none is.
uint16_t find_byte(FarPtr<const uint8_t> buffer, uint8_t value, uint16_t count);
