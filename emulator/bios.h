// BIOS timer and keyboard, and the PC speaker behind the timer's channel 2.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "machine.h"

namespace emu {

// INT 1Ah function 0. The clock is simulated: it moves on by one tick every
// READS_PER_TICK readings, so every wait ends and runs are repeatable.
class BiosClock {
public:
    static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
    explicit BiosClock(Machine& m);
    void set(uint32_t ticks) { ticks_ = ticks % TICKS_PER_DAY; }
    uint32_t ticks() const { return ticks_; }
    uint64_t readings() const { return readings_; }
    bool midnight_pending() const { return midnight_; }
    // As if midnight had just passed (or, false, as if someone took the flag).
    void set_midnight_pending(bool on) { midnight_ = on; }
    // false: another program reads the clock first and takes every midnight flag.
    void set_reports_midnight(bool on) { reports_midnight_ = on; }

    // A module polling a device port: time moves on as with a reading, so waits
    // on a device end too.
    void device_polled() { advance(); }

private:
    void advance();
    uint32_t ticks_ = 0x10000 - 100;  // near a 16-bit boundary of the count by default
    static constexpr uint32_t READS_PER_TICK = 4;
    uint32_t partial_ = 0;
    uint64_t readings_ = 0;
    bool midnight_ = false;
    bool reports_midnight_ = true;
};

// INT 16h functions 0 and 1 over a scripted key queue.
class Keyboard {
public:
    explicit Keyboard(Machine& m);
    void press(uint16_t key) { keys_.push_back(key); }
    size_t waiting() const { return keys_.size(); }
    // An operator who answers every prompt: a read that finds no key waiting gets
    // this one (without it, such a read is a fault: it would block forever).
    void answer_prompts_with(uint16_t key) { operator_key_ = key; }

private:
    std::deque<uint16_t> keys_;
    std::optional<uint16_t> operator_key_;
};

struct Tone {
    uint16_t divisor;
    uint32_t frequency;  // 1190000 / divisor
    uint32_t start_tick, ticks;
};

// Ports 43h, 42h and 61h: records each time the speaker sounds.
class Speaker {
public:
    Speaker(Machine& m, const BiosClock& clock);
    const std::vector<Tone>& tones() const { return tones_; }
    struct PortWrite {
        uint16_t port;
        uint8_t value;
    };
    const std::vector<PortWrite>& writes() const { return writes_; }
    // Port 61h's other bits, which a module must keep.
    void set_port61(uint8_t v) { port61_ = v; }

private:
    const BiosClock& clock_;
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    int latch_bytes_ = 0;
    bool sounding_ = false;
    uint32_t on_tick_ = 0;
    std::vector<Tone> tones_;
    std::vector<PortWrite> writes_;
};

}  // namespace emu
