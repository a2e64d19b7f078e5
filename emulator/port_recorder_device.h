// The port recorder (filmrec's film recorder) on a port of the emulated PC.
// Parallel at 3BCh, 378h or 278h: data at base + 0; status at base + 1 (bit 7
// not busy, bit 6 ACK: the response, bit 5 PE: the result); control at base + 2,
// readable (bit 2 INIT cleared: a request; a byte is taken on the strobe 0Dh,
// 0Ch). Serial at 3F8h or 2F8h: transmit at base + 0; line control at base + 3,
// readable (bit 5 set: a request); line status at base + 5 (bit 5 THRE); modem
// status at base + 6 (bit 7 DCD: the response, bit 5 DSR: the result).
// It records each completed handshake and each byte it took.
#pragma once
#include <cstdint>
#include <vector>

#include "bios.h"
#include "machine.h"

namespace emu {

class PortRecorderDevice {
public:
    struct Event {
        bool handshake;  // a completed handshake, else a byte taken
        uint8_t byte;
    };

    // The kind follows from the base address.
    PortRecorderDevice(Machine& m, BiosClock& clock, uint16_t base);
    bool serial() const { return serial_; }

    // Switchable faults.
    void set_answers(bool on) { answer_limit_ = on ? -1 : 0; }  // handshake never answered
    void set_answer_limit(int n) { answer_limit_ = n; }          // only the first n are answered
    void set_result_line(bool on) { result_ = on; }              // PE or DSR set
    void set_writer_stuck_after(long bytes) { stuck_after_ = bytes; }  // never freed after that many bytes
    // The request line's state before the module's first handshake (parallel:
    // the control register; serial: the line control register).
    void set_request_register(uint8_t v) { request_register_ = v; }

    const std::vector<Event>& events() const { return events_; }
    std::vector<uint8_t> bytes() const;
    int handshakes() const { return handshakes_; }
    uint64_t port_accesses() const { return port_accesses_; }
    void clear_record() { events_.clear(); }

private:
    bool requested() const { return serial_ ? (request_register_ & 0x20) : !(request_register_ & 0x04); }
    bool writer_free() const { return stuck_after_ < 0 || taken_ < stuck_after_; }
    void poll();
    void take(uint8_t b);

    BiosClock& clock_;
    bool serial_ = false;
    uint8_t data_ = 0;
    uint8_t request_register_ = 0;  // parallel control, serial line control
    bool responding_ = false;       // response line active
    int answered_ = 0, handshakes_ = 0, answer_limit_ = -1;
    bool result_ = false;
    long stuck_after_ = -1, taken_ = 0;
    std::vector<Event> events_;
    uint64_t port_accesses_ = 0;
};

}  // namespace emu
