/*
 * Maps an RGB colour onto what a grey, palette or pen device can show, keeping no state between
 * calls; plotter_pen settles whether hue matters before it falls back on nearest_entry.
 */
#include "colour_model.h"

#include <algorithm>

namespace host {
namespace {
int chroma(Rgb c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Below a quarter of its brightest component in colourfulness a colour reads as grey.
bool unsaturated(Rgb c) { return chroma(c) * 4 < std::max({c[0], c[1], c[2]}); }
}  // namespace

// The weights add up to 100, so white gives 25500 / 100 = 255 and the result fits a byte.
uint8_t luminance(Rgb c) { return uint8_t((30 * c[0] + 59 * c[1] + 11 * c[2]) / 100); }

uint8_t nearest_entry(const std::vector<Rgb>& palette, Rgb c) {
    size_t best = 0;
    long best_distance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int k = 0; k < 3; ++k) d += long(palette[i][k] - c[k]) * (palette[i][k] - c[k]);
        // The strict comparison keeps the first of equally near entries.
        if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
    }
    return uint8_t(best);
}

uint8_t plotter_pen(const std::vector<Rgb>& pens, Rgb c) {
    const bool white = c[0] == 255 && c[1] == 255 && c[2] == 255;
    if (white || !unsaturated(c)) return nearest_entry(pens, c);
    int black = -1;
    // Only pens with three equal components qualify.
    for (size_t i = 0; i < pens.size(); ++i)
        if (chroma(pens[i]) == 0 && (black < 0 || pens[i][0] < pens[size_t(black)][0])) black = int(i);
    return black < 0 ? nearest_entry(pens, c) : uint8_t(black);
}

}  // namespace host
