// The formatted-command sender of the plotter and the PCL printers, and the
// marker of an unknown state.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

// An unknown pen position, pen or cached attribute (-32000): far outside any
// plot area, so no real coordinate or pen ever equals it.
inline constexpr int16_t NO_POSITION = (int16_t)0x8300;

// Formats one command with up to four 16-bit arguments (every %d is signed
// 16-bit) and sends it with one channel write, without its terminating zero.
// The text is built in a 256-byte buffer: a format and its numbers must stay
// within 255 characters, as every command format of these modules does.
void send_command(FarPtr<const char> format, uint16_t a1 = 0, uint16_t a2 = 0, uint16_t a3 = 0, uint16_t a4 = 0);

inline void send_command(const char* format, uint16_t a1 = 0, uint16_t a2 = 0, uint16_t a3 = 0, uint16_t a4 = 0) {
    send_command(FarPtr<const char>::near(format), a1, a2, a3, a4);
}
