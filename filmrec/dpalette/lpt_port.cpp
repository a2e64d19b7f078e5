#include "lpt_port.h"

#include "filmrec/port_io.h"

uint16_t lpt_base;

namespace {
constexpr uint8_t STATUS_ERROR = 0x08;  // 1 = no error
constexpr uint8_t STATUS_SLCT = 0x10;
constexpr uint8_t STATUS_PE = 0x20;
constexpr uint8_t STATUS_READY = 0xC0;  // ACK and BUSY (not busy) both 1
constexpr uint8_t STROBE_ON = 0x05, STROBE_OFF = 0x04;
constexpr uint8_t BIT_INDEXES[8] = {7, 6, 5, 4, 3, 2, 1, 0};
const uint8_t SM_HEADER[5] = {0x1B, 'S', 'M', 0x08, 0x00};
// A recorder that never ends its text with NUL still ends the reading here.
constexpr uint16_t REPLY_READ_LIMIT = 256;

uint8_t status() { return port_in((uint16_t)(lpt_base + 1)); }
void strobe() {
    port_out((uint16_t)(lpt_base + 2), STROBE_ON);
    port_out((uint16_t)(lpt_base + 2), STROBE_OFF);
}
int16_t error_of(uint8_t s) {
    if (s & STATUS_ERROR) return 0;
    return (s & STATUS_PE) ? LPT_PAPER_ERROR : LPT_DEVICE_ERROR;
}

// Waits until the recorder is ready; last_status is the last status read.
// Inline, so that a ready recorder costs a byte only its port reads and writes.
[[gnu::always_inline]] inline int16_t ready_wait(uint16_t port, bool test_error, uint32_t timeout,
                                                 uint8_t& last_status) {
    if (!(port_in(port) & STATUS_SLCT)) return LPT_NOT_READY;
    if (!wait_port_bits(port, STATUS_READY, timeout)) return LPT_NOT_READY;
    if (!test_error) return 0;
    last_status = port_in(port);
    return error_of(last_status);
}
}  // namespace

uint16_t select_lpt_port(uint16_t n) {
    if (n < 1 || n > 3) return 1;
    const uint16_t base = FarPtr<const uint16_t>{(uint16_t)(0x08 + 2 * (n - 1)), 0x40}.get();
    if (base == 0) return 1;
    lpt_base = base;
    return 0;
}

namespace {
// lpt_send's loop, one for each error rule, so the test is not made per byte.
template <bool TestError> int16_t send_bytes(FarPtr<const uint8_t> bytes, uint16_t count, uint32_t timeout) {
    // The registers' addresses in locals: port accesses clobber memory, so
    // lpt_base itself would be read again for each of them.
    const uint16_t data = lpt_base, status_port = (uint16_t)(data + 1), control = (uint16_t)(data + 2);
    const FsRef<const uint8_t>* from = bytes.fs();
    for (uint16_t i = 0; i < count; ++i) {
        port_out(data, from[i]);
        if (!(port_in(status_port) & STATUS_SLCT)) return LPT_NOT_READY;
        if ((port_in(status_port) & STATUS_READY) != STATUS_READY) {
            if (!wait_port_bits_after_miss(status_port, STATUS_READY, timeout)) return LPT_NOT_READY;
            from = bytes.fs();  // the wait read the clock through FS
        }
        if (TestError) {
            const uint8_t s = port_in(status_port);
            if (!(s & STATUS_ERROR)) return error_of(s);
        }
        port_out(control, STROBE_ON);
        port_out(control, STROBE_OFF);
    }
    return 0;
}
}  // namespace

int16_t lpt_send(FarPtr<const uint8_t> bytes, uint16_t count, bool test_error, uint32_t timeout) {
    return test_error ? send_bytes<true>(bytes, count, timeout) : send_bytes<false>(bytes, count, timeout);
}

int16_t lpt_read_byte(uint32_t timeout) {
    // The recorder shows the bit asked for on PE after the strobe of its index:
    // each read is one step behind, and the first falls out of the byte.
    uint16_t accumulator = 0;
    uint8_t s = 0;
    for (uint8_t index : BIT_INDEXES) {
        port_out(lpt_base, index);
        const int16_t r = ready_wait((uint16_t)(lpt_base + 1), true, timeout, s);
        if (r != 0) return r;
        accumulator = (uint16_t)(accumulator << 1 | ((s & STATUS_PE) ? 1 : 0));
        strobe();
    }
    const int16_t r = ready_wait((uint16_t)(lpt_base + 1), true, timeout, s);
    if (r != 0) return r;
    accumulator = (uint16_t)(accumulator << 1 | ((s & STATUS_PE) ? 1 : 0));
    return (int16_t)(accumulator & 0xFF);
}

int16_t lpt_error_state() { return error_of(status()); }

bool read_reply_text(char* destination) {
    uint16_t stored = 0;
    destination[0] = 0;
    for (uint16_t read = 0; read < REPLY_READ_LIMIT; ++read) {
        int16_t c = lpt_send(FarPtr<const uint8_t>::near(SM_HEADER), sizeof SM_HEADER, true, DP_SEND_TIMEOUT_TICKS);
        if (c == 0) c = lpt_read_byte(DP_SEND_TIMEOUT_TICKS);
        if (c < 0) {
            if (read == 0) return false;
            break;
        }
        if (c == 0) break;
        // Characters past the buffer's 63 are read and dropped.
        if (stored < DP_REPLY_BYTES - 1) destination[stored++] = (char)c;
    }
    destination[stored] = 0;
    return true;
}
