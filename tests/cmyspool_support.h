// The seven colour spool deliverables as their table gives them, and one of
// them loaded in the emulated PC with the host's fields at hand.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"

namespace cmy {

// Supplies the table of colour spool modules, builders for the vector bytes they are expected to
// send, and a wrapper that runs one of them in the emulator. A test looks up a Device or walks
// devices(), constructs a Module, changes host fields through it, makes drawing calls on its
// session and compares take() with bytes joined from the packet builders. Options have to be given
// to the constructor because they are set before the open.
enum class Player { as_stored, expanded, fixed_rows };

struct Device {
    std::string name;
    std::vector<std::pair<int, int>> sizes;  // width x height by page size index
    bool page_code_map;                      // option 3 through {0, 1, 1, 0}
    uint16_t io_bytes;
    // Lower right corner of the area masked at page end; a3 size 0 is 2424 x 3183, yet its masks
    // run to 3383, 4982.
    int16_t mask_x, mask_y;
    Player player;
    bool copies_command;
    bool one_size;  // y raised by 135, job ended at every vector page end
};

inline void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

inline const std::vector<Device>& devices() {
    static const std::vector<Device> all = {
        {"cmyspool-a3", {{2424, 3183}, {3176, 4983}, {3384, 4843}, {2360, 3390}}, false, 10152, 3383, 4982,
         Player::as_stored, false, false},
        {"cmyspool-wide", {{3024, 2400}, {3024, 4800}}, true, 9072, 3023, 4799, Player::expanded, false, false},
        {"cmyspool-wide200", {{2048, 1600}, {2048, 3200}}, true, 6144, 2047, 3199, Player::expanded, false, false},
        {"cmyspool-copies", {{2400, 3024}, {3024, 4800}}, true, 9072, 3023, 4799, Player::as_stored, true, false},
        {"cmyspool-copies200", {{1600, 2048}, {2048, 3200}}, true, 6144, 2047, 3199, Player::as_stored, true, false},
        {"cmyspool-fixed", {{1600, 1865}}, true, 4800, 1599, 1999, Player::fixed_rows, false, true},
        {"cmyspool-small", {{1600, 1865}}, true, 4800, 1599, 1999, Player::as_stored, true, true},
    };
    return all;
}

inline const Device& device(const std::string& name) {
    for (const Device& d : devices())
        if (d.name == name) return d;
    throw std::invalid_argument(name);
}

using Bytes = std::vector<uint8_t>;

// The left side is taken by value, so chained sums append to a temporary and leave named constants
// unchanged. Bytes is a std::vector, so argument lookup does not search cmy and callers need its
// names in scope.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes repeat(const Bytes& b, size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) out = out + b;
    return out;
}

// One vector packet: command byte, count, little-endian words.
inline Bytes packet(uint8_t command_byte, const std::vector<int>& words) {
    Bytes b{command_byte};
    // The count is in words, not bytes. Up to 254 fits one byte; from 255 on, 0xFF announces a
    // 16-bit count, so 400 words give FF 90 01.
    if (words.size() >= 255) {
        b.push_back(0xFF);
        b.push_back(uint8_t(words.size()));
        b.push_back(uint8_t(words.size() >> 8));
    } else {
        b.push_back(uint8_t(words.size()));
    }
    for (int w : words) {
        // Negative coordinates go out in two's complement: -50 becomes CE FF.
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(uint16_t(w) >> 8));
    }
    return b;
}

inline const Bytes START_PAGE = Bytes{0x1B, 0x1B} + packet(0x02, std::vector<int>(10, 1));
inline Bytes line_width(int w) { return packet(0x26, {w}); }
inline Bytes line_colour(int i) { return packet(0x28, {i}); }
inline Bytes fill_colour(int i) { return packet(0x38, {i}); }
inline Bytes line(int x1, int y1, int x2, int y2) { return packet(0x0C, {x1, y1, x2, y2}); }
inline Bytes box(int x1, int y1, int x2, int y2) { return packet(0x16, {x1, y1, x2, y2}); }
inline const Bytes END_PAGE = {0x04, 0x00};
inline const Bytes END_JOB = {0xFE, 0x00};

// An opened module; options are set before the open.
struct Module {
    emu::DriverSession s;
    uint16_t open_result = 0;

    explicit Module(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& options = {},
                    std::filesystem::path spool_dir = {}, bool open_now = true)
        : s(driver_path(name), 0, std::move(spool_dir)) {
        // Options are set in list order and may repeat, which lets a test check that a later bad
        // value keeps the earlier one.
        for (const auto& [n, v] : options) s.set_option(n, v);
        if (open_now) open();
    }
    void open() {
        open_result = s.open();
        // One copy makes the first end_band() finish the page. Calling s.open() directly skips
        // this write.
        if (s.has_info()) copies(1);
    }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
    }
    void index(int16_t colour_index, int16_t fill_index = -1) {
        s.write_info_field<int16_t>(offsetof(DriverInfo, colour_index), colour_index);
        s.write_info_field<int16_t>(offsetof(DriverInfo, fill_index), fill_index);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    uint8_t copies_left() const { return s.info().copies; }
    Bytes take() { return s.channel().take_stream(); }
};

}  // namespace cmy
