/*
 * Keeps a page as sparse rows of ink that grow to the right as dots arrive, and turns them into a
 * bitmap or RGB bytes on request. put() adds inks to a dot while set() replaces them. Both
 * to_image() forms divide positions by the units per dot; the one without a size measures the page
 * first and leaves the checking of dots to the other.
 */
#include "host/decoders/printed_page.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace decoders {

namespace {
std::string describe(size_t offset, const std::string& what) {
    std::ostringstream s;
    s << "stream byte " << offset << ": " << what;
    return s.str();
}

// Units of one dot; the units must be a whole multiple of the dot grid.
int units_per_dot(int units_per_inch, int dpi, const char* axis) {
    if (units_per_inch == 0) return 1;
    // The dpi test comes first because it guards the division. 360 units per inch give 2 units per
    // dot at 180 dpi, but throw at 240.
    if (dpi <= 0 || units_per_inch % dpi != 0)
        throw std::runtime_error(std::string("page units do not fit a grid of ") + std::to_string(dpi) + " dpi " +
                                 axis);
    return units_per_inch / dpi;
}
}  // namespace

DecodeError::DecodeError(size_t at, const std::string& what) : std::runtime_error(describe(at, what)), offset(at) {}

// x must not be negative, as the cast to size_t would make it a huge index.
void PrintedPage::put(int x, int y, uint8_t ink) {
    std::vector<uint8_t>& row = rows[y];
    if (row.size() <= size_t(x)) row.resize(size_t(x) + 1, 0);
    row[size_t(x)] |= ink;
}

// Looks at the inks, not at the row count, because clearing a dot leaves its row in place.
bool PrintedPage::empty() const {
    for (const auto& [y, row] : rows)
        for (uint8_t ink : row)
            if (ink != 0) return false;
    return true;
}

void PrintedPage::set(int x, int y, uint8_t ink) {
    if (ink != 0) {
        std::vector<uint8_t>& row = rows[y];
        if (row.size() <= size_t(x)) row.resize(size_t(x) + 1, 0);
        row[size_t(x)] = ink;
        return;
    }
    // Clearing never creates or lengthens a row, so white dots do not enlarge a measured page.
    auto it = rows.find(y);
    if (it != rows.end() && size_t(x) < it->second.size()) it->second[size_t(x)] = 0;
}

PageImage PrintedPage::to_image(int x_dpi, int y_dpi, int width, int height) const {
    const int ux = units_per_dot(x_units_per_inch, x_dpi, "across");
    const int uy = units_per_dot(y_units_per_inch, y_dpi, "down");
    PageImage image(width, height);
    for (const auto& [y, row] : rows) {
        for (size_t x = 0; x < row.size(); ++x) {
            if (row[x] == 0) continue;
            // Only inked dots must fit the grid: with 2 units per dot, x 6 becomes dot 3 and an
            // inked x 7 throws.
            if (int(x) % ux != 0 || y % uy != 0)
                throw std::runtime_error("dot at unit " + std::to_string(x) + ", " + std::to_string(y) +
                                         " lies between the dots of the grid");
            const int dx = int(x) / ux, dy = y / uy;
            // y is tested for being negative because a row above the top would pass the height
            // test.
            if (dx >= width || dy >= height || y < 0)
                throw std::runtime_error("dot " + std::to_string(dx) + ", " + std::to_string(dy) +
                                         " lies outside the page");
            image.at(dx, dy) |= row[x];
        }
    }
    return image;
}

PageImage PrintedPage::to_image(int x_dpi, int y_dpi) const {
    const int ux = units_per_dot(x_units_per_inch, x_dpi, "across");
    const int uy = units_per_dot(y_units_per_inch, y_dpi, "down");
    // Starting from 1 gives a page without rows a 1 x 1 image.
    int width = 1, height = 1;
    for (const auto& [y, row] : rows) {
        height = std::max(height, y / uy + 1);
        // Rounded up: 7 units at 2 per dot need 4 dots, the last one from x 6.
        width = std::max(width, int(row.size() + ux - 1) / ux);
    }
    return to_image(x_dpi, y_dpi, width, height);
}

std::vector<uint8_t> rgb_of(const PageImage& image) {
    std::vector<uint8_t> rgb(size_t(image.width) * size_t(image.height) * 3);
    size_t i = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, i += 3) {
            const uint8_t ink = image.at(x, y);
            // Black darkens all three channels; otherwise each ink removes one, so cyan with
            // yellow leaves green.
            const bool black = ink & INK_K;
            rgb[i + 0] = (black || (ink & INK_C)) ? 0 : 255;
            rgb[i + 1] = (black || (ink & INK_M)) ? 0 : 255;
            rgb[i + 2] = (black || (ink & INK_Y)) ? 0 : 255;
        }
    return rgb;
}

}  // namespace decoders
