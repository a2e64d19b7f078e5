/*
 * Defines the shared print buffer and sends zero-terminated text to the channel.
 */
#include "ps_output.h"

#include "framework/channel.h"
#include "framework/far_memory.h"

char ps_print_buffer[PS_PRINT_BUFFER_SIZE];

void ps_write_string(FarPtr<const char> text) {
    channel_write(text.as<const uint8_t>(), far_string_length(text));
}
