// Far string and memory routines. Copies run strictly forward, byte by byte.
#pragma once
#include <stdint.h>

#include "far_ptr.h"

uint16_t far_string_length(FarPtr<const char> text);
void far_string_copy(FarPtr<char> destination, FarPtr<const char> source);
void far_string_append(FarPtr<char> destination, FarPtr<const char> source);
void far_copy(FarPtr<const uint8_t> source, FarPtr<uint8_t> destination, uint16_t count);
void far_fill(FarPtr<uint8_t> destination, uint16_t value, uint16_t count);
