// The Digital Palette's parallel port, driven register by register: bytes sent
// with the recorder's handshake, reply bytes read bit by bit over PE.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

inline constexpr int16_t LPT_DEVICE_ERROR = -1;  // ERROR line active
inline constexpr int16_t LPT_PAPER_ERROR = -2;   // ERROR line active and PE set
inline constexpr int16_t LPT_NOT_READY = -3;     // not selected, or the time-out ran out

inline constexpr uint32_t DP_SEND_TIMEOUT_TICKS = 6570;
inline constexpr uint32_t DP_FLUSH_TIMEOUT_TICKS = 54;
inline constexpr uint16_t DP_REPLY_BYTES = 64;

extern uint16_t lpt_base;  // 0 until a port was chosen

// n: LPT 1..3 as the BIOS lists them; 1 when there is no such port.
uint16_t select_lpt_port(uint16_t n);
int16_t lpt_send(FarPtr<const uint8_t> bytes, uint16_t count, bool test_error, uint32_t timeout);
// 0..255, or a negative result.
int16_t lpt_read_byte(uint32_t timeout);
int16_t lpt_error_state();
// A NUL-terminated reply into destination (DP_REPLY_BYTES), one request a
// character; a failed request or read ends the text where it is. Returns false
// (and an empty text) when not even the first character could be read.
bool read_reply_text(char* destination);
