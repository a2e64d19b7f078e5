// A page as the host's calls for one pass: the drawing calls, DriverInfo field
// writes and pictures of a page, worked out once after driver_open. The band loop
// (here and in the DOS-side host) repeats the steps on every pass; only a
// picture's rows depend on the band.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "page_file.h"

namespace host {

struct HostStep {
    enum Kind : uint8_t { call, info_write, image } kind = call;
    // call: the slot and its argument words; with `data`, the host puts the bytes
    // in a buffer of its own and passes its far address at words[data_word].
    uint8_t slot = 0;
    bool before_band = false;  // run before the pass's begin_band, not among its drawing calls
    // A span the host made of a shape it draws itself: sent only in the band that
    // holds `row` (what the page file calls itself goes to every band).
    bool band_row_only = false;
    int16_t row = 0;
    std::vector<uint16_t> words;
    // For a pen plotter: the pen the page had selected at this step.
    uint8_t pen = 0;
    int data_word = -1;
    std::vector<uint8_t> data;
    // info_write: `size` (1 or 2) bytes of `value` at `offset` in DriverInfo.
    uint8_t offset = 0, size = 0;
    uint16_t value = 0;
    // image: begin_image's x, y (top row), width, rows, destination width and
    // height; per picture row (top first) `parts` image_row calls of `part_bytes`.
    int16_t x = 0, y = 0, width = 0, rows = 0, dest_w = 0, dest_h = 0;
    uint8_t parts = 0;
    uint16_t part_bytes = 0;
    // The module scales the picture into its box: the rows are the picture's, not
    // page rows, and all of them go out in every band.
    bool whole = false;
    std::vector<uint8_t> row_data;  // rows x parts x part_bytes
};

// What the host knows of the module once it is open.
struct ModuleView {
    bool has_info = false;  // the module published DriverInfo: fields are written, images banded
    uint8_t row_format = 0;
    uint8_t colour_model = 0;  // 0 RGB, 1 palette index, 2 grey level, 3 pen plotter
    // Palette modules: the published entries, R, G, B each.
    std::vector<std::array<uint8_t, 3>> palette;
    // The module's image operator fits the picture into the destination box
    // itself: it gets the picture's own pixels, every other module the picture
    // resampled to the box's dots.
    bool scales_pictures = false;
    // A pen plotter's pens as RGB, by pen number: `pen N` selects a pen, and
    // colour and grey pick one by plotter_pen (empty for other modules).
    std::vector<std::array<uint8_t, 3>> pens;
    // The host sets a clip window before every pass's begin_band (the page's
    // first clip, else the whole page 0..x_max, 0..y_max): the first step, with
    // before_band set.
    bool clip_before_bands = false;
    bool pen_plotter = false;
    int16_t x_max = 0, y_max = 0;
    int16_t aspect_x = 1, aspect_y = 1;  // the shape of a dot, for a page file's drawing space
    // Bit n set: slot n is the module's default routine in its live slot table
    // after open. The host draws such shapes itself and never calls such a slot.
    uint32_t default_slots = 0;
    bool is_default(uint16_t slot) const { return default_slots >> slot & 1; }
};

std::vector<HostStep> compile_page(const PageFile& job, const Page& page, const ModuleView& module);


// Image rows in the module's row_format (0: RGB bytes; 1: one bit per pixel,
// 1 = light; 2: three one-bit planes R, G, B; the bit rows lie on the page's
// byte grid, so the picture's first pixel, at page x, is bit 7 - x mod 8 of
// byte 0), one vector per image_row call.
std::vector<std::vector<uint8_t>> image_rows_for(const Picture& p, int row, uint8_t row_format, int x = 0);

// The picture rows (top row 0) that fall inside the band: of a picture the host
// sends only those; first > last when none do.
struct RowRange {
    int first, last;
};
RowRange rows_in_band(const HostStep& image, bool banded, int16_t band_top, int16_t band_bottom);

// Whether a step goes out in the band band_top..band_bottom.
bool sent_in_band(const HostStep& step, bool banded, int16_t band_top, int16_t band_bottom);

}  // namespace host
