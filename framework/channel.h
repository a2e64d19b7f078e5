// The host's output channel on INT 2Fh.
#pragma once
#include <stdint.h>
#include "driver_interface.h"
#include "far_ptr.h"

// In this order in the data segment: CX for channel_open, then the host's codes.
struct ChannelCodes {
    uint16_t channel_count_word;  // always 0
    uint16_t channel_write_code;
    uint16_t channel_open_code;
};
extern ChannelCodes channel_codes;

// UART divisors of speed options 0..5 (9600 down to 300 baud).
inline constexpr uint16_t SPEED_CODES[6] = {12, 24, 48, 96, 192, 384};
inline constexpr uint16_t LINE_SETTING_BASE = 0x0600;

void channel_store_codes(uint16_t open_code, uint16_t write_code);
void channel_open(FarPtr<ChannelParams> params);
void channel_write(FarPtr<const uint8_t> bytes, uint16_t count);
void channel_write_near(const void* bytes, uint16_t count);
void channel_close(uint16_t abort);
