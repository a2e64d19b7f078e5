// The hpgl module driven as a host drives it, with the plotter's fixed texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"

namespace hpgl {

using emu::Point;

// Drives the hpgl module in an emulated session and supplies two ways to build what it should
// produce. Plotter passes options to the session before open() and writes pen, width, copies and
// status straight into DriverInfo, where the driver finds them. Bytes builds the spool file's
// contents, and Reference turns segments into the expected plot text, to be compared with what
// take() returns.
inline constexpr uint16_t OPT_SPEED = 1, OPT_PAPER = 2, OPT_VELOCITY = 3, OPT_PEN_WIDTH = 4, OPT_OUTLINE = 5,
                          OPT_SPOOL = 6;

// The plot-area set-up of paper 0 with the clip window never set.
inline const std::string SETUP_PAPER_0 = "IP0,250,10000,7650;SCIW0,250,0,250;SC0,10000,0,7400;";

struct Plotter {
    emu::DriverSession s;
    explicit Plotter(std::vector<std::pair<uint16_t, uint16_t>> options = {}, std::filesystem::path c_drive = {})
        : s(driver_path("hpgl"), 0, std::move(c_drive)) {
        // Options are set before the driver is opened; the caller still has to call open().
        for (auto [n, v] : options) s.set_option(n, v);
    }
    uint16_t open() { return s.open(); }
    // Pens count from 0 and are plotted one higher, so pen 1 appears as SP2. Pen 8 is white.
    void pen(uint8_t p) { s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), p); }
    void next_pen(uint8_t p) { s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), p); }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    void width(int16_t w) { s.write_info_field<int16_t>(offsetof(DriverInfo, line_width), w); }
    void style(uint8_t v) { s.write_info_field<uint8_t>(offsetof(DriverInfo, line_style), v); }
    void status(int16_t v) { s.write_info_field<int16_t>(offsetof(DriverInfo, host_command_status), v); }
    void segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { s.draw_polyline({{x1, y1}, {x2, y2}}, false); }
    std::string take() {
        auto b = s.channel().take_stream();
        return std::string(b.begin(), b.end());
    }
    // The text at DriverInfo host_command.
    std::string host_command() {
        const FarAddress a = s.info().host_command;
        return s.machine().read_string(emu::linear(a.segment, a.offset), 256);
    }
};

// Little-endian words and spool records as the file holds them.
struct Bytes {
    std::vector<uint8_t> b;
    // Low byte first: 2600, or 0x0A28, is stored as 28 0A.
    Bytes& word(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Writes only the header. The caller appends n records, or fewer to imitate a file cut short.
    Bytes& block(uint16_t tag, uint16_t n) { return word(tag).word(n); }
    // 12 bytes: four coordinate words, pen, style and the width word. Negative coordinates keep
    // their two's complement bits.
    Bytes& record(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pen, uint8_t style = 0, uint16_t width = 0) {
        word(uint16_t(x1)).word(uint16_t(y1)).word(uint16_t(x2)).word(uint16_t(y2));
        b.push_back(pen);
        b.push_back(style);
        return word(width);
    }
};

// Also serves as the initial pen, which no uint8_t pen can equal, so the first segment always
// selects one.
constexpr int16_t UNKNOWN = -32000;

// The segment plotter's rules, written out independently: 16-bit wrap in the
// distances, ties to the second end, gap bridging within the tolerance (never
// from an unknown position), pen 8 plotted with pen 7.
struct Reference {
    int16_t pen = UNKNOWN, x = UNKNOWN, y = UNKNOWN;
    bool down = false;
    uint16_t tolerance = 0;
    std::string out;

    // The difference wraps: 32767 and -32768 are 1 apart. Negating as unsigned keeps -32768
    // representable, as 32768.
    static uint16_t dist(int16_t a, int16_t b) {
        const int16_t d = int16_t(uint16_t(a) - uint16_t(b));
        return d < 0 ? uint16_t(-uint16_t(d)) : uint16_t(d);
    }
    static std::string pair(int16_t a, int16_t b) { return std::to_string(a) + "," + std::to_string(b); }
    void pen_down(int16_t a, int16_t b) {
        out += (down ? "," : "PD") + pair(a, b);
        down = true;
    }
    void segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t p) {
        if (p == 8) p = 7;
        if (p != pen) {
            out += "PUSP" + std::to_string(p + 1) + "PU;";
            pen = p;
            down = false;
            // Forgetting the position makes the next segment start with a PU move after a pen
            // change.
            x = y = UNKNOWN;
        }
        // From the unknown position, (0,0) gives 64000, or -1536 signed, and (10,0) gives -1526,
        // so the nearer end still wins.
        const int16_t d1 = int16_t(uint16_t(dist(x1, x) + dist(y1, y)));
        const int16_t d2 = int16_t(uint16_t(dist(x2, x) + dist(y2, y)));
        const bool first = d1 < d2;
        const int16_t sx = first ? x1 : x2, sy = first ? y1 : y2, ex = first ? x2 : x1, ey = first ? y2 : y1;
        if (sx != x || sy != y) {
            if (x != UNKNOWN && y != UNKNOWN && dist(sx, x) <= tolerance && dist(sy, y) <= tolerance) {
                pen_down(sx, sy);
            } else {
                out += "PU" + pair(sx, sy);
                down = false;
            }
        }
        pen_down(ex, ey);
        x = ex;
        y = ey;
    }
};

struct Seg {
    int16_t x1, y1, x2, y2;
    uint8_t pen;
};

}  // namespace hpgl
