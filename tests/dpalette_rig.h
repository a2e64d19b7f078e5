// The dpalette module in the emulated PC with a Digital Palette model on LPT1,
// and the configuration its tests start from.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "emulator/dpalette_device.h"
#include "emulator/driver_session.h"
#include "film_test_support.h"

namespace dpalette_test {
using Frame = emu::DpaletteDevice::Frame;
using Bytes = std::vector<uint8_t>;

// Default values differ from field to field and colour to colour, so a byte taken from the wrong
// place shows in the frame that carries it.
struct DpConfig {
    int16_t max_width = 4096;
    uint8_t ld = 0x11;
    uint8_t et[3] = {0x21, 0x22, 0x23}, lu[3] = {0x31, 0x32, 0x33}, cb[3] = {0x41, 0x42, 0x43};
    std::vector<std::string> names = std::vector<std::string>(19);
    uint8_t camera_films[84];
    DpConfig() { std::fill(std::begin(camera_films), std::end(camera_films), 3); }

    // The image is zero wherever no field is stored, and the width goes low byte first. The 84
    // camera_films bytes at 0x38E end exactly with the buffer: 910 + 84 = 994.
    Bytes bytes() const {
        Bytes b(994, 0);
        b[0x1A] = uint8_t(max_width);
        b[0x1B] = uint8_t(uint16_t(max_width) >> 8);
        b[0x28] = ld;
        for (int i = 0; i < 3; ++i) b[size_t(0x29 + i)] = et[i], b[size_t(0x2C + i)] = lu[i], b[size_t(0x2F + i)] = cb[i];
        // Film 3 gets 0x53, 0x63 and 0x73, so a frame with these bytes shows which entry was read.
        for (int f = 0; f < 20; ++f)
            for (int k = 0; k < 3; ++k) b[size_t(0x32 + 3 * f + k)] = uint8_t(0x50 + 0x10 * k + f);
        // Slots are 13 bytes wide; a name of up to 12 characters keeps a zero byte behind it.
        for (size_t s = 0; s < 19; ++s)
            std::copy(names[s].begin(), names[s].end(), b.begin() + ptrdiff_t(0x6E + 13 * s));
        std::copy(std::begin(camera_films), std::end(camera_films), b.begin() + 0x38E);
        return b;
    }
};

struct Rig {
    emu::DriverSession s{std::string(DRIVER_DIR) + "/dpalette.drv"};
    // Must stay declared after s, whose machine, clock and BIOS data its constructor takes.
    emu::DpaletteDevice dev{s.machine(), s.clock(), s.bios_data(), 1, 0x378};
    DpConfig config;
    bool write_config = true;

    // Options 0 (LPT1) and 1, the configuration on C:, then the open.
    uint16_t open(uint16_t resolution = 0) {
        if (write_config) s.dos().put_file("\\dpalette.cfg", config.bytes());
        s.set_option(0, 0);
        s.set_option(1, resolution);
        return s.open();
    }
    // Frames from the first one named `from` on.
    std::vector<Frame> frames_from(const std::string& from) const {
        const auto& f = dev.frames();
        auto it = std::find_if(f.begin(), f.end(), [&](const Frame& x) { return x.letters == from; });
        // Copies, so they survive a later clear_record; empty when no frame has that name.
        return {it, f.end()};
    }
    host::JobResult run(const host::PageFile& job) { return film::run_pages(s, job); }
};

}  // namespace dpalette_test
