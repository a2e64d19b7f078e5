// ESC/P 9-pin back end: 8-row strips at 72 dpi down, or at 216 dpi each 24 rows
// in three interleaved passes 1/216 inch apart; two command dialects.
#pragma once
#include <stdint.h>

// What the two dialects send differently from this back end: the line spacing
// that makes a line feed one 8-row strip at 72 dpi down.
struct Escp9Dialect {
    uint8_t line_spacing_72[3];
};
inline constexpr Escp9Dialect ESCP9_DIALECT_A = {{0x1B, 'A', 0x08}};  // 8/72 inch
inline constexpr Escp9Dialect ESCP9_DIALECT_B = {{0x1B, '3', 0x18}};  // 24/216 inch
extern const Escp9Dialect escp9_dialect;  // defined by each deliverable's file

void escp9_init_spacing();
void escp9_select_colour(uint16_t plane);         // CR ESC r and 0x00, 0x02, 0x01, 0x04
void escp_select_colour_digits(uint16_t plane);  // ESC r and "0", "2", "1", "4"
uint16_t escp9_graphics_header(uint16_t columns);
void escp9_emit_band();         // over the module's planes
void escp9_emit_band_colour();  // the same routine, bound by the four-ink modules
