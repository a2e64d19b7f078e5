// What a printer puts on paper, as the stream decoders reconstruct it: dots in the
// printer's own position units, one ink bit per plane.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace decoders {

// Ink bits of a dot: several inks may overprint one dot.
enum Ink : uint8_t { INK_K = 1, INK_C = 2, INK_M = 4, INK_Y = 8 };
inline uint8_t ink_of_plane(int plane) { return uint8_t(1u << plane); }  // plane 0..3 = K, C, M, Y

// A byte the decoder cannot account for: where it is and what is wrong.
struct DecodeError : std::runtime_error {
    DecodeError(size_t offset, const std::string& what);
    size_t offset;
};

// Dots of a bitmap at one resolution, row 0 at the top of the page.
struct PageImage {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // width x height, Ink bits

    PageImage() = default;
    PageImage(int w, int h) : width(w), height(h), ink(size_t(w) * size_t(h), 0) {}
    uint8_t at(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t& at(int x, int y) { return ink[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const PageImage&) const = default;
};

// The page as RGB bytes, top row first: inks subtracted from white paper.
std::vector<uint8_t> rgb_of(const PageImage& image);

struct PrintedPage {
    // Position units per inch across and down; 0 = the stream gave no resolution,
    // one unit per device dot.
    int x_units_per_inch = 0, y_units_per_inch = 0;
    std::map<int, std::vector<uint8_t>> rows;  // y unit (0 = top of form) -> ink per x unit
    int copies = 1;  // sheets printed of it, where the printer makes the copies

    void put(int x, int y, uint8_t ink);
    // Replaces the dot's inks (opaque drawing: 0 leaves white paper).
    void set(int x, int y, uint8_t ink);
    bool empty() const;  // no dot inked
    // The dots on a grid of x_dpi x y_dpi, width x height dots. Throws
    // std::runtime_error for a dot off that grid or outside the page.
    PageImage to_image(int x_dpi, int y_dpi, int width, int height) const;
    // Just large enough for every dot (for looking at a page).
    PageImage to_image(int x_dpi, int y_dpi) const;
};

// A decoded job: the pages its form feeds ended, then whatever followed the last
// one (printed but not yet ejected), and the job settings the stream made.
struct PrintedJob {
    std::vector<PrintedPage> pages;
    PrintedPage unfinished;
    std::map<std::string, int> settings;
};

}  // namespace decoders
