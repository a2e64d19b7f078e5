// The services fixture module as typed calls: each call puts the arguments in
// host buffers, runs the fixture's slot and hands the results back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/driver_session.h"

namespace services {

inline const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/services-fixture.drv";

enum Slot : uint16_t {
    format_words = 20,
    format_typed = 21,
    format_to_sink = 22,
    string_op = 23,
    copy = 24,
    fill = 25,
    file = 26,
    timer = 27,
    read_state = 28,
};

inline std::vector<uint8_t> word_bytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

struct Fixture {
    emu::DriverSession session;

    explicit Fixture(std::filesystem::path spool_dir = {}) : session(FIXTURE, 0, std::move(spool_dir)) {
        session.open();
        session.channel().clear();
    }
    emu::ModuleHost& host() { return session.host(); }
    emu::Machine& machine() { return session.machine(); }
    uint16_t call(uint16_t slot, const std::vector<uint16_t>& words) { return session.call(slot, words); }

    // Host bytes at a buffer, and the buffer itself filled with a pattern.
    std::vector<uint8_t> bytes(const emu::HostBuffer& b, size_t n) { return machine().read(b.linear(), n); }
    emu::HostBuffer filled(size_t n, uint8_t value) { return host().put(std::vector<uint8_t>(n, value)); }

    // One wrapper call of the file slot: op and up to six words.
    int16_t file_call(uint16_t op, std::vector<uint16_t> words) {
        words.resize(6, 0);
        words.insert(words.begin(), op);
        return int16_t(call(file, words));
    }

    // A module state block (see the fixture's read_state slot).
    std::vector<uint8_t> state(uint16_t what, size_t size) {
        host().reset_buffers();
        emu::HostBuffer out = host().allocate(uint32_t(size));
        call(read_state, {what, out.offset, out.segment});
        return bytes(out, size);
    }
};

}  // namespace services
