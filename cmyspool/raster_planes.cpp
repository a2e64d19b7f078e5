// Raster mode: three 1-bit ink planes of one band, cyan from the host's red,
// magenta from green, yellow from blue, halftoned through one ordered pattern.
#include "cmyspool_state.h"
#include "framework/far_memory.h"

namespace {
// Pattern byte per level (component / 8) and page row (y mod 4); 1 = ink.
constexpr uint8_t HALFTONE_32[32][4] = {
    {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xF7}, {0xFF, 0xFF, 0x7F, 0xF7}, {0xFF, 0xFD, 0x7F, 0xF7},
    {0x7F, 0xF7, 0xDF, 0xFB}, {0x7F, 0x87, 0xDF, 0xFB}, {0x77, 0xDD, 0xFB, 0xEF}, {0x77, 0xDD, 0xFB, 0xEE},
    {0x77, 0xDD, 0xBB, 0xEE}, {0x77, 0xDD, 0x9B, 0xEE}, {0x77, 0xDD, 0x9B, 0xEC}, {0x5E, 0xF5, 0x5B, 0xB5},
    {0xAE, 0x57, 0xEA, 0x57}, {0xAE, 0x55, 0xEA, 0x57}, {0xAA, 0x55, 0xEA, 0x57}, {0xAA, 0x55, 0xEA, 0x55},
    {0xAA, 0x55, 0xAA, 0x55}, {0xAA, 0x55, 0xAA, 0x51}, {0xAA, 0x55, 0x4A, 0x51}, {0x8A, 0x51, 0xA8, 0x55},
    {0x8A, 0x51, 0xA8, 0x51}, {0x8A, 0x54, 0x8A, 0x40}, {0xAA, 0x40, 0x8A, 0x40}, {0x8A, 0x40, 0x8A, 0x40},
    {0x8A, 0x40, 0x82, 0x40}, {0x8A, 0x40, 0x20, 0x02}, {0x88, 0x40, 0x02, 0x20}, {0x80, 0x08, 0x20, 0x02},
    {0x80, 0x02, 0x20, 0x08}, {0x00, 0x00, 0x80, 0x08}, {0x00, 0x00, 0x80, 0x00}, {0x00, 0x00, 0x00, 0x00},
};

uint8_t halftone_pattern(int16_t y, uint8_t value) { return HALFTONE_32[value >> 3][y & 3]; }

uint8_t* band_row(uint8_t plane, int16_t y) {
    return cmyspool_planes[plane] + (uint16_t)(cmyspool_info.band_top - y) * (uint16_t)cmyspool.bytes_per_row;
}
}  // namespace

void clear_planes() { far_fill(FarPtr<uint8_t>::near(&cmyspool_planes[0][0]), 0, sizeof cmyspool_planes); }

// x_left..x_right lie inside the row and y inside the band.
void raster_span(int16_t x_left, int16_t x_right, int16_t y) {
    const uint8_t first_mask = (uint8_t)(0xFF >> (x_left & 7));
    const uint8_t last_mask = (uint8_t)(0xFF << (7 - (x_right & 7)));
    const uint16_t first = (uint16_t)x_left >> 3, last = (uint16_t)x_right >> 3;
    const uint8_t components[PLANE_COUNT] = {cmyspool_info.colour_red, cmyspool_info.colour_green,
                                             cmyspool_info.colour_blue};
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) {
        const uint8_t pattern = halftone_pattern(y, components[p]);
        uint8_t* row = band_row(p, y);
        auto merge = [&](uint16_t i, uint8_t mask) { row[i] = (uint8_t)((row[i] & ~mask) | (pattern & mask)); };
        if (first == last) {
            merge(first, (uint8_t)(first_mask & last_mask));
            continue;
        }
        merge(first, first_mask);
        far_fill(FarPtr<uint8_t>::near(row + first + 1), pattern, (uint16_t)(last - first - 1));
        merge(last, last_mask);
    }
}

void cmyspool_begin_image(int16_t x, int16_t y, int16_t width) {
    if (cmyspool.raster_mode == 0) return;
    const int right = (int)x + width;  // one past the image's last dot
    cmyspool.image_column = (int16_t)(x / 8);
    cmyspool.image_y = y;
    cmyspool.image_byte_count = (int16_t)((right + 7) / 8 - x / 8);
    cmyspool.image_first_keep = (uint8_t) ~(0xFF >> (x & 7));
    const uint8_t last_keep = (uint8_t)(0xFF >> (right & 7));
    cmyspool.image_last_keep = last_keep == 0xFF ? 0 : last_keep;
    if (cmyspool.image_byte_count == 1) cmyspool.image_first_keep |= cmyspool.image_last_keep;
    cmyspool.image_plane = 0;
}

// One light plane of an image row, on the page's byte grid, inverted into ink.
void cmyspool_image_row(FarPtr<const uint8_t> row) {
    if (cmyspool.raster_mode == 0) return;
    const int16_t count = cmyspool.image_byte_count, y = cmyspool.image_y;
    if (count >= 1 && y >= cmyspool_info.band_bottom && y <= cmyspool_info.band_top) {
        uint8_t* dest = band_row((uint8_t)cmyspool.image_plane, y);
        const FsRef<const uint8_t>* from = row.fs();
        for (int16_t i = 0; i < count; ++i) {
            // Bytes left or right of the page row are not stored.
            const int column = cmyspool.image_column + i;
            if (column < 0 || column >= cmyspool.bytes_per_row) continue;
            uint8_t keep = 0;
            if (i == 0) keep = cmyspool.image_first_keep;
            else if (i == count - 1) keep = cmyspool.image_last_keep;
            dest[column] = (uint8_t)((~from[i] & ~keep) | (dest[column] & keep));
        }
    }
    if (++cmyspool.image_plane > 2) {
        cmyspool.image_plane = 0;
        --cmyspool.image_y;
    }
}
