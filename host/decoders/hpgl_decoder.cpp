/*
 * Turns a plotter's HP-GL bytes into pen strokes grouped by copy, and paints one copy as an RGB
 * image. decode_hpgl reads a two-letter command and its numbers at a time and updates the plotter
 * state: pen, position, corner points, scale and window. IP opens a new copy, and pen-down moves
 * add strokes to the latest one, so initialisation, pen choice, IP and SC must come before a line.
 * Strokes are stored in absolute plotter units; draw_copy moves them to the copy's P1 corner and
 * divides them down to pixels.
 */
#include "hpgl_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace decoders {
namespace {

// A cursor over the bytes, which it refers to and does not copy, so the stream must outlive it.
struct Reader {
    const std::vector<uint8_t>& s;
    size_t at = 0;
    bool done() const { return at >= s.size(); }
    bool number_next() const { return !done() && (std::isdigit(s[at]) || s[at] == '-'); }
    int number() {
        const size_t start = at;
        if (!done() && s[at] == '-') ++at;
        long v = 0;
        while (!done() && std::isdigit(s[at])) v = v * 10 + (s[at++] - '0');
        // Catches both no digits at all and a minus sign standing alone.
        if (at == start || (s[start] == '-' && at == start + 1)) throw DecodeError(start, "a number was expected");
        if (v > 32768) throw DecodeError(start, "a number out of the plotter's range");
        return int(s[start] == '-' ? -v : v);
    }
    // The numbers of a command, separated by commas.
    std::vector<int> numbers() {
        // An empty list is a valid result, for commands without numbers. A minus sign also
        // separates: 3-4 reads as 3 and -4. A comma commits to another number, so 10, at the end
        // of a command is an error.
        std::vector<int> v;
        while (number_next()) {
            v.push_back(number());
            if (!done() && s[at] == ',') {
                ++at;
                if (!number_next()) throw DecodeError(at, "a number must follow the comma");
            }
        }
        return v;
    }
    // The semicolon may be missing, because the letters of the next command end the numbers as
    // well.
    void optional_terminator() {
        if (!done() && s[at] == ';') ++at;
    }
};

struct Window {
    int x0, y0, x1, y1;
};

// Cuts the line to the input window (plotter units); false when nothing is left.
bool clip_to(const Window& w, double& x1, double& y1, double& x2, double& y2) {
    // The part of the line inside the window is kept as a range t0..t1 of its length. Sides the
    // line enters raise t0 and sides it leaves lower t1. With a window 0..100 each way, a line
    // from x -50 to 150 at y 50 gives t0 = 50/200 = 0.25 and t1 = 150/200 = 0.75, so x runs from 0
    // to 100.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x1 - w.x0, w.x1 - x1, y1 - w.y0, w.y1 - y1};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side: it is wholly outside or not limited by it, and
        // dividing would be by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
    // The new start is held apart because the new end is still computed from the old one.
    const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = ax;
    y1 = ay;
    return true;
}

}  // namespace

std::vector<PlottedCopy> decode_hpgl(const std::vector<uint8_t>& stream) {
    std::vector<PlottedCopy> copies;
    Reader r{stream};
    int pen = 0;
    bool pen_down = false;
    // The pen's place in plotter units, as the plotter keeps it: IN puts it at the
    // origin, and a PU without points leaves it where it is.
    bool known = false;
    double at_x = 0, at_y = 0;
    int p1x = 0, p1y = 0, p2x = 0, p2y = 0;
    bool scaled = false;
    std::optional<Window> window;
    while (!r.done()) {
        const size_t start = r.at;
        // Stray bytes between commands, spaces and line ends included, stop the decoding here.
        if (r.at + 1 >= stream.size() || !std::isupper(stream[r.at]) || !std::isupper(stream[r.at + 1]))
            throw DecodeError(start, "an HP-GL command was expected");
        const std::string name(stream.begin() + long(r.at), stream.begin() + long(r.at) + 2);
        r.at += 2;
        const std::vector<int> v = r.numbers();
        auto need = [&](size_t n) {
            if (v.size() != n) throw DecodeError(start, name + " takes " + std::to_string(n) + " numbers here");
        };
        if (name == "IN") {
            need(0);
            pen = 0;
            pen_down = false;
            known = true;
            at_x = at_y = 0;
            scaled = false;
            window.reset();
        } else if (name == "SP") {
            if (v.size() > 1 || (v.size() == 1 && (v[0] < 0 || v[0] > 8)))
                throw DecodeError(start, "SP takes one pen number 0..8");
            // SP without a number puts the pen away, the same as SP0.
            pen = v.empty() ? 0 : v[0];
        } else if (name == "IP") {
            need(4);
            p1x = v[0], p1y = v[1], p2x = v[2], p2y = v[3];
            // The corners are also kept outside the copy, as the offset for the coordinates that
            // follow.
            copies.push_back({p1x, p1y, p2x, p2y, {}});
        } else if (name == "SC") {
            if (!v.empty()) {
                need(4);
                // After IP100,200,1100,1200 only SC0,1000,0,1000 passes. Adding P1 to a user
                // coordinate then gives plotter units, with no scaling needed below.
                if (v[0] != 0 || v[2] != 0 || v[1] != p2x - p1x || v[3] != p2y - p1y)
                    throw DecodeError(start, "SC is expected to make one user unit one plotter unit from P1");
            }
            scaled = !v.empty();
        } else if (name == "IW") {
            need(4);
            window = Window{v[0], v[1], v[2], v[3]};
        } else if (name == "VS") {
            // Pen speed leaves no trace on paper, so only the number count is checked.
            need(1);
        } else if (name == "PU" || name == "PD") {
            if (v.size() % 2 != 0) throw DecodeError(start, name + " takes x,y pairs");
            pen_down = name == "PD";
            for (size_t i = 0; i < v.size(); i += 2) {
                if (pen_down) {
                    if (!known) throw DecodeError(start, "the pen goes down before the plotter was initialised");
                    if (pen == 0) throw DecodeError(start, "the pen goes down with no pen selected");
                    if (!scaled) throw DecodeError(start, "a line before the user scale was set");
                    if (copies.empty()) throw DecodeError(start, "a line before the plot area was set up");
                    double ax = at_x, ay = at_y, bx = v[i] + p1x, by = v[i + 1] + p1y;
                    if (!window || clip_to(*window, ax, ay, bx, by))
                        copies.back().strokes.push_back({pen, int(std::lround(ax)), int(std::lround(ay)),
                                                         int(std::lround(bx)), int(std::lround(by))});
                }
                // The position moves to the unclipped target, so the next stroke starts from the
                // true point even if this one was cut at the window.
                at_x = v[i] + p1x;
                at_y = v[i + 1] + p1y;
                known = true;
            }
        } else {
            throw DecodeError(start, "the plotter module sends no " + name + " command");
        }
        r.optional_terminator();
    }
    return copies;
}

RgbImage draw_copy(const PlottedCopy& copy, const std::vector<std::array<uint8_t, 3>>& colours, int units) {
    RgbImage image;
    // The extra pixel makes room for both edges: a span of 1000 at 10 units per pixel gives 101
    // pixels. The units value must not be zero.
    image.width = std::max(1, (copy.p2_x - copy.p1_x) / units + 1);
    image.height = std::max(1, (copy.p2_y - copy.p1_y) / units + 1);
    image.rgb.assign(size_t(image.width) * size_t(image.height) * 3, 255);
    auto plot = [&](int px, int py, const std::array<uint8_t, 3>& c) {
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) return;
        // Plotter y grows upwards and image rows grow downwards, so py 0 lands in the bottom row.
        uint8_t* p = &image.rgb[(size_t(image.height - 1 - py) * size_t(image.width) + size_t(px)) * 3];
        std::copy(c.begin(), c.end(), p);
    };
    for (const PenStroke& s : copy.strokes) {
        // Pens count from 1 and colours from 0; a pen without a colour is drawn black.
        const std::array<uint8_t, 3> c =
            s.pen >= 1 && size_t(s.pen) <= colours.size() ? colours[size_t(s.pen - 1)] : std::array<uint8_t, 3>{0, 0, 0};
        const double x1 = double(s.x1 - copy.p1_x) / units, y1 = double(s.y1 - copy.p1_y) / units;
        const double x2 = double(s.x2 - copy.p1_x) / units, y2 = double(s.y2 - copy.p1_y) / units;
        // One step more than the longer side keeps neighbouring points less than a pixel apart: 3
        // across and 1 up takes 4 steps of 0.75. A stroke of no length still gets one step, which
        // avoids dividing by zero and leaves a dot.
        const int steps = int(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1))) + 1;
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            plot(int(std::lround(x1 + t * (x2 - x1))), int(std::lround(y1 + t * (y2 - y1))), c);
        }
    }
    return image;
}


}  // namespace decoders
