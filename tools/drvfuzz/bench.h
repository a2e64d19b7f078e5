// What the emulated PC offers a deliverable besides the host channel, so that
// random jobs get past its open: the device it drives, the files it reads, and
// the options that choose them (or the module's modes). Chosen by deliverable
// name; every other deliverable gets the port recorders, which nothing but
// filmrec talks to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct JobOption {
    uint16_t number;
    std::vector<uint16_t> values;  // a job sets one of them before its open
};

struct Bench {
    enum class Devices : uint8_t {
        port_recorders,    // a port recorder on LPT 3BCh, 378h, 278h and COM 3F8h, 2F8h
        palette_recorder,  // the Digital Palette on LPT1 and its configuration on C:
        screen_camera,     // the camera on COM1 and an operator answering every prompt
    };
    Devices devices = Devices::port_recorders;
    std::vector<JobOption> job_options;
    // The screen film recorder exposes every copy inside one end_band, each a
    // screen drawing per level its pages have used (up to 3 x 256): its page ends
    // take many times what a band of any other module takes.
    uint8_t max_copies = 255;
    unsigned call_budget_factor = 1;  // times the budget of a call

    static Bench for_deliverable(const std::string& name);
};

}  // namespace fuzz
