// How the host drives a pen plotter module: the page's one clip window before
// its first begin_band; in direct mode one pen pass per pen the page uses (the
// pass pen read at +0x21, the next pen written at +0x22); in spool mode each
// primitive's pen written at +0x21, the page drawn once, and the page-end calls:
// the clipping command run by the host's stand-in, warnings reported, one copy
// plotted per end_band.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "emulator/driver_session.h"
#include "job_runner.h"
#include "page_program.h"
#include "shapecut.h"

namespace host {

// The host gave up the job (after driver_close(1)); nothing is to be written.
struct JobAbandoned : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A module that publishes the pen colour model is driven as a pen plotter.
inline constexpr uint8_t PEN_PLOTTER_COLOUR_MODEL = 3;
bool is_pen_plotter(const DriverInfo& info);

// The published palette (hue 0..255, saturation and value 0..100) as RGB.
std::vector<std::array<uint8_t, 3>> pen_colours(emu::DriverSession& session);
std::array<uint8_t, 3> hsv_to_rgb(uint8_t hue, uint8_t saturation, uint8_t value);

// The pens that draw on a page, and its one clip
// window (a page with two different ones is refused).
struct PenSteps {
    std::set<uint8_t> used;  // pens that draw something
    std::optional<std::array<int16_t, 4>> clip;  // the page's one clip window
};
PenSteps pens_of(const std::vector<HostStep>& steps, int index);
bool is_drawing(const HostStep& s);
bool is_pen_write(const HostStep& s);

struct PlotterPage {
    int index;
    const std::vector<HostStep>& steps;
    int max_passes;
    std::function<void(const HostStep&)> execute;
};
void run_plotter_page(emu::DriverSession& session, const PlotterPage& page, Clipper& clipper, JobResult& result);

}  // namespace host
