// The port recorder's port layer: a request/acknowledge handshake before every
// command, commands as short byte strings, picture rows as CountedRun lines
// (count, value pairs ending with 00 00), on a parallel port or a UART.
#pragma once
#include <stdint.h>

// One kind of port's three operations.
struct PortOps {
    // 0 sent; -1 the recorder stopped taking bytes. The row's first `blank`
    // bytes are known to be 0.
    int16_t (*write_rle_line)(const uint8_t* row, uint16_t width, uint16_t blank, uint16_t base);
    int16_t (*write_block)(const uint8_t* bytes, uint16_t count, uint16_t base);
    // 0, 1 (the result line is set) or -1 (no answer within the allowance).
    int16_t (*wait_ready)(uint16_t base);
};
extern const PortOps PARALLEL_PORT_OPS;
extern const PortOps SERIAL_PORT_OPS;
extern PortOps port_ops;  // the chosen port's; null entries until one is chosen

inline constexpr uint32_t FR_PROBE_ALLOWANCE_SECONDS = 10;
inline constexpr uint32_t FR_ALLOWANCE_SECONDS = 320;
// The writers give up when a recorder takes no byte for this long.
inline constexpr uint32_t FR_WRITER_TIMEOUT_TICKS = 5778;

// The handshake clock: its increment (seconds) is kept until changed.
void set_handshake_increment(uint32_t seconds);
void start_timeout();
int16_t timeout_expired();

int16_t send_opcode(uint8_t opcode, uint16_t base);
int16_t send_opcode_word(uint8_t opcode, uint16_t value, uint16_t base);
int16_t send_mode_block(uint16_t base, uint8_t mode, uint8_t third);
int16_t send_reset_sequence(uint16_t base);
