// The two ways page text reaches the printer: a fixed text as it stands, or one
// formatted line built in the print buffer first.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"
#include "framework/format.h"

inline constexpr uint16_t PS_PRINT_BUFFER_SIZE = 256;
extern char ps_print_buffer[PS_PRINT_BUFFER_SIZE];

void ps_write_string(FarPtr<const char> text);
inline void ps_write_string(const char* text) { ps_write_string(FarPtr<const char>::near(text)); }

// At most 255 characters per call; every format of this module makes far fewer.
template <class... A> void ps_printf(const char* format, A... args) {
    format_to_buffer(FarPtr<char>::near(ps_print_buffer), FarPtr<const char>::near(format), args...);
    ps_write_string(ps_print_buffer);
}
