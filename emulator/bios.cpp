/*
 * Simulates the BIOS clock, the keyboard and the speaker ports through handlers set on the
 * Machine. The handlers hold this, so each object must stay in place while its Machine runs. Time
 * moves only when the clock is read or device_polled is called; Speaker takes its ticks without
 * moving it, so a tone lasts as long as the readings made while it sounds.
 */
#include "bios.h"

namespace emu {

BiosClock::BiosClock(Machine& m) {
    m.on_interrupt(0x1A, [this](Machine& mm) {
        if ((mm.reg(Reg::ax) >> 8) != 0) mm.fault("INT 1Ah function other than 0");
        advance();
        mm.set_reg(Reg::cx, ticks_ >> 16);
        mm.set_reg(Reg::dx, ticks_ & 0xFFFF);
        mm.set_reg(Reg::ax, midnight_ && reports_midnight_ ? 1 : 0);  // reported once
        midnight_ = false;
    });
}

void BiosClock::advance() {
    ++readings_;
    // The fourth call moves the count on; the three before it only raise partial_.
    if (++partial_ < READS_PER_TICK) return;
    partial_ = 0;
    if (++ticks_ >= TICKS_PER_DAY) {
        ticks_ = 0;
        midnight_ = true;
    }
}

Keyboard::Keyboard(Machine& m) {
    m.on_interrupt(0x16, [this](Machine& mm) {
        const uint32_t function = mm.reg(Reg::ax) >> 8;
        if (function == 1) {
            mm.set_zero_flag(keys_.empty());
            if (!keys_.empty()) mm.set_reg(Reg::ax, keys_.front());
        } else if (function == 0) {
            // The operator's key is not queued, so function 1 still reports no key waiting.
            if (keys_.empty() && operator_key_) {
                mm.set_reg(Reg::ax, *operator_key_);
                return;
            }
            if (keys_.empty()) mm.fault("INT 16h read with no key waiting would block forever");
            mm.set_reg(Reg::ax, keys_.front());
            keys_.pop_front();
        } else {
            mm.fault("INT 16h function " + std::to_string(function));
        }
    });
}

Speaker::Speaker(Machine& m, const BiosClock& clock) : clock_(clock) {
    m.on_port_in(0x61, [this](uint16_t) { return port61_; });
    m.on_port_out(0x61, [this](uint16_t port, uint8_t v) {
        writes_.push_back({port, v});
        const bool on = (v & 3) == 3;
        if (on && !sounding_) on_tick_ = clock_.ticks();
        if (!on && sounding_) {
            const uint32_t f = divisor_ ? 1190000u / divisor_ : 0;
            tones_.push_back({divisor_, f, on_tick_, clock_.ticks() - on_tick_});
        }
        sounding_ = on;
        port61_ = v;
    });
    m.on_port_out(0x43, [this](uint16_t port, uint8_t v) {
        writes_.push_back({port, v});
        if (v == 0xB6) latch_bytes_ = 0;
    });
    m.on_port_out(0x42, [this](uint16_t port, uint8_t v) {
        writes_.push_back({port, v});
        // Low byte first, then high: A6h and 04h give 04A6h, 1190, or 1000 Hz.
        divisor_ = latch_bytes_ == 0 ? uint16_t((divisor_ & 0xFF00) | v) : uint16_t((divisor_ & 0x00FF) | v << 8);
        latch_bytes_ ^= 1;
    });
}

}  // namespace emu
