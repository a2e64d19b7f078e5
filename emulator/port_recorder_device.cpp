/*
 * Installs port handlers that play a recorder behind a parallel or a serial port, chosen by the
 * base address. Writes change the request register or hand a byte to take(); status reads call
 * poll(), which moves the handshake on before the status is put together. Both kinds share the
 * request, response and record fields. The handlers capture this, so the object must stay in place
 * while the machine can call them.
 */
#include "port_recorder_device.h"

#include <stdexcept>
#include <string>

namespace emu {

PortRecorderDevice::PortRecorderDevice(Machine& m, BiosClock& clock, uint16_t base) : clock_(clock) {
    if (base == 0x3F8 || base == 0x2F8) serial_ = true;
    else if (base != 0x3BC && base != 0x378 && base != 0x278)
        throw std::invalid_argument("no port recorder port at " + std::to_string(base));
    auto counted_in = [this](auto read) {
        return [this, read](uint16_t) {
            ++port_accesses_;
            return read();
        };
    };
    if (!serial_) {
        request_register_ = 0x0C;  // INIT high: no request
        m.on_port_out(base, [this](uint16_t, uint8_t v) {
            ++port_accesses_;
            data_ = v;
        });
        m.on_port_in(base, counted_in([this] { return data_; }));
        m.on_port_in(uint16_t(base + 1), counted_in([this] {
                         // poll() runs first, so the read that finds a new request already shows
                         // its response. Bit 6 is inverted: idle reads C0h, responding 80h.
                         poll();
                         return uint8_t((writer_free() ? 0x80 : 0) | (responding_ ? 0 : 0x40) | (result_ ? 0x20 : 0));
                     }));
        m.on_port_in(uint16_t(base + 2), counted_in([this] { return request_register_; }));
        m.on_port_out(uint16_t(base + 2), [this](uint16_t, uint8_t v) {
            ++port_accesses_;
            // Compares with the old register value, so it must precede the assignment. Writing
            // 0Dh, then 0Ch twice, takes one byte.
            const bool strobe_released = (request_register_ & 1) && !(v & 1);
            request_register_ = v;
            if (strobe_released) take(data_);
        });
    } else {
        m.on_port_out(base, [this](uint16_t, uint8_t v) {
            ++port_accesses_;
            take(v);
        });
        m.on_port_in(uint16_t(base + 3), counted_in([this] { return request_register_; }));
        m.on_port_out(uint16_t(base + 3), [this](uint16_t, uint8_t v) {
            ++port_accesses_;
            request_register_ = v;
        });
        m.on_port_in(uint16_t(base + 5), counted_in([this] {
                         poll();
                         return uint8_t(writer_free() ? 0x60 : 0);
                     }));
        m.on_port_in(uint16_t(base + 6), counted_in([this] {
                         poll();
                         return uint8_t((responding_ ? 0x80 : 0) | (result_ ? 0x20 : 0));
                     }));
    }
}

// The recorder answers a request by raising its response and drops it when the
// request is withdrawn: one handshake.
void PortRecorderDevice::poll() {
    clock_.device_polled();
    // The response changes only when a status is read: a request raised and withdrawn between two
    // polls leaves no handshake.
    if (requested() && !responding_ && (answer_limit_ < 0 || answered_ < answer_limit_)) {
        responding_ = true;
        ++answered_;
    } else if (!requested() && responding_) {
        responding_ = false;
        ++handshakes_;
        events_.push_back({true, 0});
    }
}

void PortRecorderDevice::take(uint8_t b) {
    // Counts on across clear_record(), since writer_free() measures the stuck limit against it.
    ++taken_;
    events_.push_back({false, b});
}

std::vector<uint8_t> PortRecorderDevice::bytes() const {
    std::vector<uint8_t> b;
    for (const Event& e : events_)
        if (!e.handshake) b.push_back(e.byte);
    return b;
}

}  // namespace emu
