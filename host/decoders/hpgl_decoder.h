// Decoder of the pen plotter's HP-GL: turns the command stream back into the pen
// strokes each copy puts on paper, and draws a copy as a picture in pen colours.
// It knows the commands the plotter module sends (IN SP PU PD IP SC IW VS) and
// stops with a DecodeError at anything else.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/decoders/printed_page.h"

namespace decoders {

// One pen-down line, in plotter units (the plot area's origin P1 already added).
struct PenStroke {
    int pen;  // plotter pen 1..8
    int x1, y1, x2, y2;
    bool operator==(const PenStroke&) const = default;
};

// A copy starts with the plot-area set-up ("IP"): the strokes drawn until the next.
struct PlottedCopy {
    int p1_x = 0, p1_y = 0, p2_x = 0, p2_y = 0;  // scaling points
    std::vector<PenStroke> strokes;
};

std::vector<PlottedCopy> decode_hpgl(const std::vector<uint8_t>& stream);

// The copy's plot area (P1 to P2) at one pixel per `units` plotter units, white
// paper, each stroke in its pen's colour (pen p is colours[p - 1]).
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
RgbImage draw_copy(const PlottedCopy& copy, const std::vector<std::array<uint8_t, 3>>& colours, int units);

}  // namespace decoders
