/*
 * Reduces a picture to full or no light per channel. halftoned copies each channel, or the
 * luminance, into a plane of ints, lets diffuse work on it in place, and writes the result over a
 * copy of the picture.
 */
#include "halftone.h"

#include <cstddef>
#include <vector>

#include "colour_model.h"

namespace host {
namespace {

// One channel, in place: each value becomes 0 or 255, rows alternating direction.
void diffuse(std::vector<int>& v, int width, int height) {
    std::vector<int> here(size_t(width) + 2, 0), below(size_t(width) + 2, 0);  // errors, one pad each side
    for (int y = 0; y < height; ++y) {
        const bool leftward = y % 2 == 1;
        const int step = leftward ? -1 : 1;
        for (int i = 0; i < width; ++i) {
            const int x = leftward ? width - 1 - i : i;
            int& value = v[size_t(y) * width + x];
            // Errors are stored in sixteenths, since the weights 7, 3, 5 and 1 add up to 16. A
            // value of 100 with 448 stored becomes 100 + 28 = 128, so 255 is written and -127 is
            // passed on.
            const int wanted = value + here[size_t(x) + 1] / 16;
            value = wanted >= 128 ? 255 : 0;
            const int error = wanted - value;
            // step mirrors the weights on leftward rows. At the edges these writes land in the
            // pads, which are never read.
            here[size_t(x + step) + 1] += error * 7;
            below[size_t(x - step) + 1] += error * 3;
            below[size_t(x) + 1] += error * 5;
            below[size_t(x + step) + 1] += error;
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), 0);
    }
}

}  // namespace

Picture halftoned(const Picture& p, int row_format) {
    Picture out = p;
    const size_t pixels = size_t(p.width) * p.height;
    const int channels = row_format == 1 ? 1 : 3;
    for (int k = 0; k < channels; ++k) {
        std::vector<int> v(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* c = &p.rgb[i * 3];
            v[i] = row_format == 1 ? luminance({c[0], c[1], c[2]}) : c[k];
        }
        diffuse(v, p.width, p.height);
        for (size_t i = 0; i < pixels; ++i)
            for (int j = (channels == 1 ? 0 : k); j < (channels == 1 ? 3 : k + 1); ++j) out.rgb[i * 3 + j] = uint8_t(v[i]);
    }
    return out;
}

}  // namespace host
