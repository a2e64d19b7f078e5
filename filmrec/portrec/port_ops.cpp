#include "port_ops.h"

#include "counted_run.h"
#include "filmrec/port_io.h"

PortOps port_ops;

namespace {
constexpr uint8_t PAR_NOT_BUSY = 0x80, PAR_ACK = 0x40, PAR_RESULT = 0x20;  // status, base + 1
constexpr uint8_t PAR_INIT = 0x04;                                        // control, base + 2
constexpr uint8_t PAR_STROBE_ON = 0x0D, PAR_STROBE_OFF = 0x0C;
constexpr uint8_t SER_REQUEST = 0x20;                     // line control, base + 3
constexpr uint8_t SER_THRE = 0x20;                        // line status, base + 5
constexpr uint8_t SER_DCD = 0x80, SER_DSR = 0x20;         // modem status, base + 6
constexpr uint16_t TICKS_PER_SECOND = 18;

uint32_t clock_start, clock_allowance, clock_increment;

// Polls until (port AND mask) equals want; false when the handshake's allowance ran out.
bool wait_line(uint16_t port, uint8_t mask, uint8_t want) {
    while ((port_in(port) & mask) != want)
        if (timeout_expired() < 0) return false;
    return true;
}
void set_bits(uint16_t port, uint8_t bits) { port_out(port, (uint8_t)(port_in(port) | bits)); }
void clear_bits(uint16_t port, uint8_t bits) { port_out(port, (uint8_t)(port_in(port) & ~bits)); }

// A writer's wait for the port to take the next byte, bounded.
[[gnu::always_inline]] inline bool wait_free(uint16_t port, uint8_t bit) { return wait_port_bits(port, bit, FR_WRITER_TIMEOUT_TICKS); }

// Waits for acknowledge high, drops INIT, waits for low, raises INIT and waits for high again; the
// result line is read after that last change. A call that timed out with INIT low leaves the
// request pending, and the next call goes on from there instead of starting a second one.
int16_t parallel_wait_ready(uint16_t base) {
    const uint16_t status = (uint16_t)(base + 1), control = (uint16_t)(base + 2);
    start_timeout();
    if (port_in(control) & PAR_INIT) {  // no request pending yet
        if (!wait_line(status, PAR_ACK, PAR_ACK)) return -1;
        clear_bits(control, PAR_INIT);
    }
    if (!wait_line(status, PAR_ACK, 0)) return -1;
    set_bits(control, PAR_INIT);
    if (!wait_line(status, PAR_ACK, PAR_ACK)) return -1;
    return (port_in(status) & PAR_RESULT) ? 1 : 0;
}

// The same exchange with opposite levels: the request bit is raised while DCD is low and cleared
// once DCD is high, and DSR gives the result after DCD has fallen again. A request bit still set
// from a timed-out call skips the first step.
int16_t serial_wait_ready(uint16_t base) {
    const uint16_t line_control = (uint16_t)(base + 3), modem_status = (uint16_t)(base + 6);
    start_timeout();
    if (!(port_in(line_control) & SER_REQUEST)) {
        if (!wait_line(modem_status, SER_DCD, 0)) return -1;
        set_bits(line_control, SER_REQUEST);
    }
    if (!wait_line(modem_status, SER_DCD, SER_DCD)) return -1;
    clear_bits(line_control, SER_REQUEST);
    if (!wait_line(modem_status, SER_DCD, 0)) return -1;
    return (port_in(modem_status) & SER_DSR) ? 1 : 0;
}

[[gnu::always_inline]] inline int16_t parallel_write_block(const uint8_t* bytes, uint16_t count, uint16_t base) {
    for (uint16_t i = 0; i < count; ++i) {
        if (!wait_free((uint16_t)(base + 1), PAR_NOT_BUSY)) return -1;
        port_out(base, bytes[i]);
        port_out((uint16_t)(base + 2), PAR_STROBE_ON);
        port_out((uint16_t)(base + 2), PAR_STROBE_OFF);
    }
    return 0;
}

[[gnu::always_inline]] inline int16_t serial_write_block(const uint8_t* bytes, uint16_t count, uint16_t base) {
    for (uint16_t i = 0; i < count; ++i) {
        if (!wait_free((uint16_t)(base + 5), SER_THRE)) return -1;
        port_out(base, bytes[i]);
    }
    return 0;
}

}  // namespace

const PortOps PARALLEL_PORT_OPS = {write_counted_runs<parallel_write_block>, parallel_write_block, parallel_wait_ready};
const PortOps SERIAL_PORT_OPS = {write_counted_runs<serial_write_block>, serial_write_block, serial_wait_ready};

void set_handshake_increment(uint32_t seconds) { clock_increment = seconds; }

void start_timeout() {
    clock_start = read_bios_ticks();
    // The allowance is copied at the start, so a changed increment counts from the next handshake
    // on.
    clock_allowance = clock_increment;
}

// Whole seconds must exceed the allowance: with 10, 197 ticks still pass (197 / 18 is 10) and 198
// expire.
int16_t timeout_expired() { return ticks_since(clock_start) / TICKS_PER_SECOND > clock_allowance ? -1 : 0; }

int16_t send_opcode(uint8_t opcode, uint16_t base) {
    const int16_t h = port_ops.wait_ready(base);
    // A set result line (1) does not stop the command; a missing answer does.
    if (h < 0) return h;
    return port_ops.write_block(&opcode, 1, base);
}

int16_t send_opcode_word(uint8_t opcode, uint16_t value, uint16_t base) {
    const int16_t h = port_ops.wait_ready(base);
    if (h < 0) return h;
    // The value goes low byte first, each half behind its own prefix, and the opcode comes last:
    // 2048 is sent as 01 00 02 08 and then the opcode. One handshake covers all five bytes.
    const uint8_t bytes[5] = {0x01, (uint8_t)value, 0x02, (uint8_t)(value >> 8), opcode};
    for (uint8_t b : bytes)
        if (port_ops.write_block(&b, 1, base) < 0) return -1;
    return 0;
}

int16_t send_mode_block(uint16_t base, uint8_t mode, uint8_t third) {
    set_handshake_increment(FR_PROBE_ALLOWANCE_SECONDS);
    const int16_t h = port_ops.wait_ready(base);
    if (h < 0) return h;
    // The first handshake gets the short allowance of 10 seconds; the one after the block, whose
    // result is returned, gets the long one.
    set_handshake_increment(FR_ALLOWANCE_SECONDS);
    const uint8_t block[9] = {0x00, 0x01, mode, 0x03, 0x01, third, 0x04, 0x01, 0x00};
    if (port_ops.write_block(block, sizeof block, base) < 0) return -1;
    return port_ops.wait_ready(base);
}

int16_t send_reset_sequence(uint16_t base) {
    const int16_t h = port_ops.wait_ready(base);
    if (h < 0) return h;
    static const uint8_t RESET[2] = {0x01, 0x01};
    if (port_ops.write_block(RESET, 2, base) < 0) return -1;
    return port_ops.wait_ready(base);
}
