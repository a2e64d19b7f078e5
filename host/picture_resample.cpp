/*
 * Builds for each axis a table of the source pixels that feed every destination dot, then applies
 * the two tables in turn. The first pass narrows or widens each source row into a float buffer,
 * and the second blends whole rows of that buffer into the result.
 */
#include "picture_resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace host {
namespace {

struct Tap {
    int source;
    float weight;
};
using Taps = std::vector<std::vector<Tap>>;  // per destination pixel, weights summing to 1

// Shrinking 5 pixels to 2 gives a step of 2.5: dot 0 takes pixels 0 and 1 at 0.4 each and pixel 2
// at 0.2, and dot 1 takes the other half of pixel 2.
Taps taps_for(int from, int to) {
    Taps taps;
    taps.resize(size_t(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        if (to < from) {
            // The source interval this dot covers, each pixel weighted by its overlap.
            const double lo = i * step, hi = (i + 1) * step;
            // The test against `from` stops the last dot if rounding puts `hi` just past the end.
            for (int s = int(lo); s < from && s < hi; ++s) {
                const double overlap = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
                if (overlap > 0) taps[size_t(i)].push_back({s, float(overlap / step)});
            }
        } else {
            // Pixel centres on pixel centres; the edges repeat the outermost pixel.
            const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, double(from - 1));
            const int s = int(at);
            const double f = at - s;
            taps[size_t(i)].push_back({s, float(1 - f)});
            // At the last pixel the clamp leaves f at 0, so s + 1 stays inside the source.
            if (f > 0) taps[size_t(i)].push_back({s + 1, float(f)});
        }
    }
    return taps;
}

// Clamped before narrowing, as a cast of 256 would wrap to 0.
uint8_t byte_of(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Picture resampled(const Picture& p, int width, int height) {
    if (width == p.width && height == p.height) return p;
    const Taps across = taps_for(p.width, width), down = taps_for(p.height, height);
    // Rows first, kept in floats so the second pass rounds once.
    std::vector<float> rows(size_t(p.height) * width * 3, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x)
            for (const Tap& t : across[size_t(x)])
                for (int k = 0; k < 3; ++k)
                    rows[(size_t(y) * width + x) * 3 + k] += t.weight * p.rgb[(size_t(y) * p.width + t.source) * 3 + k];
    Picture out;
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * height * 3);
    std::vector<float> line(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (const Tap& t : down[size_t(y)]) {
            const float* src = rows.data() + size_t(t.source) * width * 3;
            for (size_t i = 0; i < line.size(); ++i) line[i] += t.weight * src[i];
        }
        for (size_t i = 0; i < line.size(); ++i) out.rgb[size_t(y) * width * 3 + i] = byte_of(line[i]);
    }
    return out;
}

}  // namespace host
