// Clip window, spans and rectangles in the current colour, halftoned into the
// band buffer's planes.
#include "framework/far_memory.h"
#include "raster/halftone.h"
#include "raster/raster_engine.h"

ClipWindow clip_window;

namespace {
// The span being drawn, in one plane's coordinates.
int16_t span_y;
uint16_t span_offset;  // byte offset of the span's first byte within a plane
int16_t span_middle;   // whole bytes between the first and the last; -1 = one byte
uint8_t first_mask, last_mask;

struct LevelCache {
    bool valid;
    uint8_t red, green, blue;
    uint8_t levels[4];  // K, C, M, Y; 255 = no ink
} level_cache;

int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }

// Non-zero when nothing of the span falls in the band and the span x range.
uint16_t setup_span(int16_t x0, int16_t x1, int16_t y) {
    x0 = max16(x0, raster_band.span_x_min);
    x1 = min16(x1, raster_band.span_x_max);
    if (x1 < x0) return 1;
    if (y > driver_info.band_top || y < driver_info.band_bottom) return 1;
    raster_band.right_extent = max16(raster_band.right_extent, (int16_t)(x1 / 8));
    span_y = y;
    note_row_written((int16_t)(driver_info.band_top - y));
    span_offset = (uint16_t)((uint16_t)(driver_info.band_top - y) * raster_band.row_bytes + (uint16_t)(x0 / 8));
    span_middle = (int16_t)(x1 / 8 - (x0 + 8) / 8);
    first_mask = (uint8_t)(0xFF >> (x0 & 7));
    last_mask = (uint8_t)~(0xFF >> ((x1 & 7) + 1));
    if (span_middle == -1) last_mask &= first_mask;
    return 0;
}

void colour_to_levels() {
    const uint8_t r = driver_info.colour_red, g = driver_info.colour_green, b = driver_info.colour_blue;
    LevelCache& c = level_cache;
    if (c.valid && c.red == r && c.green == g && c.blue == b) return;
    c = {true, r, g, b, {255, 255, 255, 255}};
    if (r == g && g == b) {
        c.levels[0] = TONE_TABLE[r];
        return;
    }
    uint8_t l = r > g ? r : g;
    if (b > l) l = b;
    c.levels[0] = TONE_TABLE[l];
    c.levels[1] = TONE_TABLE[255 - (l - r)];
    c.levels[2] = TONE_TABLE[255 - (l - g)];
    c.levels[3] = TONE_TABLE[255 - (l - b)];
}

// Writes the current span into one plane: a whole byte takes the pattern byte,
// the end bytes only in their masks.
void fill_plane_span(uint16_t k, uint8_t level) {
    const FarPtr<uint8_t> plane = band_plane(k);
    const bool ordered = raster_band.dither_method == 0;
    PatternCell cell = {0, 0};
    if (ordered) cell = ordered_pattern(span_y, level);
    else set_random_density(level);
    const uint8_t bit = (uint8_t)(1u << k);
    if (!ordered || (cell.even | cell.odd) != 0) raster_band.inked_planes = (uint8_t)(raster_band.inked_planes | bit);
    // A plane this band has not inked holds no dot: a blank span leaves it as it is.
    else if ((raster_band.inked_planes & bit) == 0) return;
    auto* p = plane.fs();
    uint16_t at = span_offset;
    auto put = [&](uint8_t mask) {
        const uint8_t pattern = ordered ? ((at & 1) ? cell.odd : cell.even) : random_pattern_byte();
        p[at] = (uint8_t)((p[at] & ~mask) | (pattern & mask));
        ++at;
    };
    if (span_middle == -1) {
        put(last_mask);
        return;
    }
    put(first_mask);
    if (ordered && span_middle > 1) {
        // Whole bytes take the pattern as it stands: words of the even/odd pair.
        uint16_t count = (uint16_t)span_middle;
        if (at & 1) {
            put(0xFF);
            --count;
        }
        far_fill_words(plane + at, (uint16_t)(cell.even | cell.odd << 8), (uint16_t)(count >> 1));
        at = (uint16_t)(at + (count & ~1u));
        if (count & 1) put(0xFF);
    } else {
        for (int16_t i = 0; i < span_middle; ++i) put(0xFF);
    }
    put(last_mask);
}
}  // namespace

void invalidate_level_cache() { level_cache.valid = false; }

void set_span_clip(int16_t x_min, int16_t x_max) {
    raster_band.span_x_min = x_min;
    raster_band.span_x_max = x_max;
}

// The host's window is kept, but the span x range never leaves the page (nor the
// band row), so no span or image row can write outside the buffer.
void raster_set_clip(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    clip_window = {x0, y0, x1, y1};
    const int16_t last_dot = min16(driver_info.x_max, (int16_t)(raster_band.row_bytes * 8 - 1));
    set_span_clip(max16(x0, 0), min16(x1, last_dot));
}

void raster_draw_span(int16_t x_left, int16_t x_right, int16_t y) {
    if (setup_span(x_left, x_right, y)) return;
    colour_to_levels();
    // Every plane is written, also with no ink: a span replaces what its dots held.
    for (uint16_t k = 0; k < 4; ++k) fill_plane_span(k, level_cache.levels[k]);
}

void raster_draw_span_mono(int16_t x_left, int16_t x_right, int16_t y) {
    if (setup_span(x_left, x_right, y)) return;
    fill_plane_span(0, TONE_TABLE[driver_info.colour_red]);
}

void raster_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip_window, driver_info.band_bottom, driver_info.band_top, x_left, y_low, x_right, y_high,
                       raster_draw_span);
}

void raster_fill_rect_mono(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip_window, driver_info.band_bottom, driver_info.band_top, x_left, y_low, x_right, y_high,
                       raster_draw_span_mono);
}

void note_row_written(int16_t row) {
    if (row < raster_band.first_row_written) raster_band.first_row_written = row;
    if (row > raster_band.last_row_written) raster_band.last_row_written = row;
}

void clear_band_buffer() {
    RasterBand& b = raster_band;
    if (b.first_row_written <= b.last_row_written) {
        const uint16_t from = (uint16_t)(b.first_row_written * b.row_bytes);
        const uint16_t bytes = (uint16_t)((b.last_row_written - b.first_row_written + 1) * b.row_bytes);
        // A plane the band left un-inked is blank already.
        for (uint16_t k = 0; k < b.planes; ++k)
            if ((b.inked_planes >> k) & 1) far_fill(band_plane(k) + from, 0, bytes);
    }
    b.first_row_written = 0x7FFF;
    b.last_row_written = -1;
    b.right_extent = -1;
    b.inked_planes = 0;
}
