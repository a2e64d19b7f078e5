/*
 * Expands a command into a stack buffer, then measures the text so that one channel write carries
 * exactly its characters.
 */
#include "send_command.h"

#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/format.h"

void send_command(FarPtr<const char> format, uint16_t a1, uint16_t a2, uint16_t a3, uint16_t a4) {
    char text[256];
    const FarPtr<char> buffer = FarPtr<char>::near(text);
    format_to_buffer(buffer, format, a1, a2, a3, a4);
    channel_write(buffer.as<const uint8_t>(), far_string_length(buffer));
}
