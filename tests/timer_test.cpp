// Tick waits and the speaker, on the emulated PC's clock (one tick every four
// readings), keyboard and timer ports.
#include <gtest/gtest.h>

#include "services_fixture.h"

namespace {
using services::Fixture;
constexpr uint32_t DAY = emu::BiosClock::TICKS_PER_DAY;  // 0x1800B0

// A fresh machine per case runs one wait, then the tick it returned on and the clock readings it
// spent are checked. The reading limit is needed because a wait that overran by a whole day would
// return on the same tick value.
TEST(TickWaits, EndOnTimeAndNeverLastADay) {
    struct Case {
        const char* what;
        uint32_t start;
        uint16_t ticks, stop_on_key;
        bool key_waiting, midnight_pending, another_reader_takes_midnight;
        uint32_t end_tick;          // the clock when the wait returns
        // The clock moves one tick every four readings, so a wait of n ticks is allowed 4 * n
        // readings and 2 to spare: 10 ticks allow 42.
        uint64_t most_readings;     // INT 1Ah calls the wait may make
    };
    // The end tick is start plus ticks, less DAY once midnight is passed: DAY - 5 plus 10 gives 5.
    // The 64K case carries out of the low word: 0xFFF0 + 0x20 = 0x10010.
    const Case cases[] = {
        {"plain", 1000, 10, 0, false, false, false, 1010, 4 * 10 + 2},
        {"across the low word's 64K boundary", 0xFFF0, 0x20, 0, false, false, false, 0x10010, 4 * 0x20 + 2},
        {"across 32768 of the low word", 0x7FF0, 0x20, 0, false, false, false, 0x8010, 4 * 0x20 + 2},
        {"across midnight", DAY - 5, 10, 0, false, false, false, 5, 4 * 10 + 2},
        {"across midnight, flag taken by another reader", DAY - 5, 10, 0, false, false, true, 5, 4 * 10 + 2},
        {"midnight reported at the first reading", 100, 8, 0, false, true, false, 108, 4 * 8 + 2},
        {"a key waiting, stop_on_key", 500, 100, 1, true, false, false, 500, 1},
        {"a key waiting, no stop_on_key", 500, 5, 0, true, false, false, 505, 4 * 5 + 2},
        {"(0, 0): the start reading and one more", 777, 0, 0, false, false, false, 777, 2},
        {"the longest wait ends too", 0x10000, 0xFFFF, 1, false, false, false, 0x1FFFF, 4 * 0xFFFF + 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        emu::BiosClock& clock = f.session.clock();
        clock.set(c.start);
        clock.set_midnight_pending(c.midnight_pending);
        // With the report off, the wait has to notice the day change from the count itself, and
        // the same end tick 5 is expected.
        clock.set_reports_midnight(!c.another_reader_takes_midnight);
        if (c.key_waiting) f.session.keyboard().press(0x1C0D);
        const uint64_t before = clock.readings();
        f.call(services::timer, {0, c.ticks, c.stop_on_key});
        EXPECT_EQ(clock.ticks(), c.end_tick) << c.what;
        EXPECT_LE(clock.readings() - before, c.most_readings) << c.what;
        if (c.key_waiting) EXPECT_EQ(f.session.keyboard().waiting(), 1u) << c.what << ": the key stays in the buffer";
    }
}

struct Write {
    uint16_t port;
    uint8_t value;
    // Memberwise equality lets one EXPECT_EQ compare whole write lists, so a wrong order fails as
    // well as a wrong value.
    bool operator==(const Write&) const = default;
};
std::vector<Write> writes(Fixture& f) {
    std::vector<Write> w;
    for (const emu::Speaker::PortWrite& p : f.session.speaker().writes()) w.push_back({p.port, p.value});
    return w;
}

// Speaker on (61h bits 0 and 1, keeping the rest), channel 2 in mode 3, the
// divisor low byte first, then the speaker off after the duration.
TEST(Beep, PortWritesAndTone) {
    struct Case {
        uint16_t frequency, duration;
        uint16_t divisor;
    };
    const Case cases[] = {
        {440, 3, 2704},
        {0, 2, 0x2870},
        {19, 1, 62631},
        {18, 1, 0xFFFF},  // below 19 Hz the quotient would not fit: the lowest tone
        {1, 1, 0xFFFF},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Bits already set in 61h show that the beep adds bits 0 and 1 and then restores the rest:
        // 0x30, 0x33, 0x30.
        f.session.speaker().set_port61(0x30);
        f.session.clock().set(4000);
        f.call(services::timer, {1, c.frequency, c.duration});
        // For 440 Hz the divisor 2704 is 0x0A90, so 42h receives 0x90 and then 0x0A.
        const std::vector<Write> expected = {
            {0x61, 0x33}, {0x43, 0xB6}, {0x42, uint8_t(c.divisor)}, {0x42, uint8_t(c.divisor >> 8)}, {0x61, 0x30}};
        EXPECT_EQ(writes(f), expected) << c.frequency << " Hz";
        ASSERT_EQ(f.session.speaker().tones().size(), 1u);
        EXPECT_EQ(f.session.speaker().tones()[0].divisor, c.divisor);
        EXPECT_EQ(f.session.speaker().tones()[0].ticks, c.duration) << c.frequency << " Hz";
    }
}

TEST(Beep, EndsAcrossMidnight) {
    Fixture f;
    f.session.clock().set(DAY - 1);
    f.call(services::timer, {1, 440, 3});
    // From DAY - 1, the first tick wraps the clock to 0 and the next two bring it to 2.
    EXPECT_EQ(f.session.clock().ticks(), 2u);
    ASSERT_EQ(f.session.speaker().tones().size(), 1u);
}

}  // namespace
