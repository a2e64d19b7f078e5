// The video BIOS (INT 10h functions 00h, 0Eh and 0Fh) and CGA graphics memory at
// B800:0000-3FFF for modules that draw on the PC's own screen: the memory is
// mapped from the first mode set on, so in other modules' sessions any access
// to it still stops the run.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine.h"

namespace emu {

class CgaVideo {
public:
    static constexpr uint32_t MEMORY = 0xB8000;
    static constexpr uint32_t MEMORY_BYTES = 0x4000;
    static constexpr uint8_t GRAPHICS_640 = 6;
    explicit CgaVideo(Machine& m);

    // The host's mode before the module sets one (3, 80 x 25 text, by default).
    void set_mode(uint8_t mode) { mode_ = mode; }
    uint8_t mode() const { return mode_; }
    // Every mode set through function 00h, as AL held it.
    const std::vector<uint8_t>& mode_sets() const { return mode_sets_; }
    // Everything written through teletype output, in order.
    const std::string& teletype() const { return teletype_; }
    std::string take_teletype() { return std::exchange(teletype_, {}); }

    // A pixel of the 640 x 200 two-colour mode: even lines at (y / 2) x 80, odd
    // lines 2000h further, the leftmost pixel in the most significant bit.
    bool lit(int x, int y) const { return lit_in(memory(), x, y); }
    static bool lit_in(const std::vector<uint8_t>& memory, int x, int y) {
        const size_t at = size_t(y & 1 ? 0x2000 : 0) + size_t(y / 2) * 80 + size_t(x / 8);
        return (memory[at] >> (7 - x % 8)) & 1;
    }
    std::vector<uint8_t> memory() const {
        return mapped_ ? machine_.read(MEMORY, MEMORY_BYTES) : std::vector<uint8_t>(MEMORY_BYTES, 0);
    }

private:
    Machine& machine_;
    uint8_t mode_ = 3;
    bool mapped_ = false;
    std::vector<uint8_t> mode_sets_;
    std::string teletype_;
};

}  // namespace emu
