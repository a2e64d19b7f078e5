// RGB image rows error-diffused into the band buffer: four planes K, C, M, Y from
// the brightness split, or one plane from the luminance.
#include "raster/raster_engine.h"

namespace {
FarPtr<int16_t> error_rows;  // planes x row_dots entries, channel k at k x row_dots
uint16_t error_row_dots;
int16_t dot_weight_term;     // DOT_WEIGHT - 256

// Picture x positions that continue into the next band; -1 = free.
int16_t ImageContinuation[4];

// Set by begin_image for the rows of this band.
int16_t image_x, image_skip, image_width, image_bit;
uint8_t image_first_keep, image_last_keep;
int16_t image_last_byte;
int16_t image_next_y;     // page row of the next image_row
int16_t image_rows_left;  // rows begin_image announced and not yet received

int16_t find_continuation(int16_t x) {
    for (int16_t i = 0; i < 4; ++i)
        if (ImageContinuation[i] == x) return i;
    return -1;
}

void begin_image(int16_t x16, int16_t y, int16_t width16, int16_t rows, uint16_t channels) {
    // In 32 bits, so a picture far outside the page cannot wrap into it.
    int32_t x = x16, width = width16;
    if (x + width - 1 > raster_band.span_x_max) width = raster_band.span_x_max - x + 1;
    image_skip = 0;
    if (x < raster_band.span_x_min) {
        const int32_t skip = raster_band.span_x_min - x;
        width -= skip;
        x = raster_band.span_x_min;
        image_skip = (int16_t)(width > 0 ? skip : 0);
    }
    image_width = (int16_t)(width > 0 ? width : 0);
    image_rows_left = rows;
    image_next_y = y;
    if (width <= 0) return;

    image_x = (int16_t)x;
    image_bit = (int16_t)(x & 7);
    image_first_keep = (uint8_t)~(0xFF >> image_bit);
    const uint8_t last = (uint8_t)(0xFF >> ((image_width + image_bit) & 7));
    image_last_keep = last == 0xFF ? 0 : last;
    image_last_byte = (int16_t)((image_width + image_bit - 1) / 8);
    const int16_t right = (int16_t)((x + width - 1) / 8);
    if (right > raster_band.right_extent) raster_band.right_extent = right;
    raster_band.inked_planes = (uint8_t)((1u << channels) - 1);

    const int16_t entry = find_continuation(image_x);
    // A new picture, or one not starting at this band's top, starts without error.
    if (entry < 0 || y != driver_info.band_top) {
        auto* e = error_rows.gs();
        for (uint16_t k = 0; k < channels; ++k) {
            const uint16_t base = (uint16_t)(k * error_row_dots + image_x);
            for (int16_t i = 0; i < image_width; ++i) e[base + i] = 0;
        }
    }
    // It continues below only if it reaches this band's bottom and the page goes on.
    const bool continues = (int16_t)(y - rows + 1) == driver_info.band_bottom && driver_info.band_bottom != 0;
    if (continues && entry < 0) {
        const int16_t free_entry = find_continuation(-1);
        if (free_entry >= 0) ImageContinuation[free_entry] = image_x;
    } else if (!continues && entry >= 0) {
        ImageContinuation[entry] = -1;
    }
}

// The page row the next image_row goes to, or -1 when it is to be ignored (an
// empty picture, more rows than announced, or a row outside the band).
int16_t take_image_row() {
    if (image_width <= 0 || image_rows_left <= 0) return -1;
    --image_rows_left;
    const int16_t y = image_next_y--;
    if (y > driver_info.band_top || y < driver_info.band_bottom) return -1;
    return y;
}

// The one rule every channel follows: a dot when the value is 128 or less.
inline bool diffuse(int16_t v, int16_t& error) {
    if (v > 128) {
        error = (int16_t)((v - 255) / 2);
        return false;
    }
    error = (int16_t)((v + dot_weight_term) / 2);
    return true;
}

// Stores one byte of dots of each plane: the picture's dots are replaced, the
// dots outside it (in the row's first and last byte) kept.
void store_dots(uint16_t row_offset, int16_t byte_index, const uint8_t* dots, uint16_t planes) {
    uint8_t keep = 0;
    if (byte_index == 0) keep = image_first_keep;
    if (byte_index == image_last_byte) keep = byte_index == 0 ? (uint8_t)(keep | image_last_keep) : image_last_keep;
    const uint16_t at = (uint16_t)(row_offset + byte_index);
    for (uint16_t k = 0; k < planes; ++k) {
        FarPtr<uint8_t> plane = band_plane(k);
        plane.set(at, (uint8_t)((plane.get(at) & keep) | dots[k]));
    }
}

// 30 r, 59 g and 11 b by table: the luminance is their sum / 100.
struct LuminanceTables {
    uint16_t red[256], green[256], blue[256];
};
constexpr LuminanceTables make_luminance_tables() {
    LuminanceTables t{};
    for (uint16_t v = 0; v < 256; ++v) {
        t.red[v] = (uint16_t)(30 * v);
        t.green[v] = (uint16_t)(59 * v);
        t.blue[v] = (uint16_t)(11 * v);
    }
    return t;
}
constexpr LuminanceTables LUMINANCE = make_luminance_tables();

// Pixels run through pointers that advance (source by 3, error entries by one
// per channel row), up to eight pixels a byte of dots, then the byte is stored.
template <uint16_t Planes> void image_row(FarPtr<const uint8_t> row) {
    const int16_t y = take_image_row();
    if (y < 0) return;
    const uint16_t band_row = (uint16_t)(driver_info.band_top - y);
    note_row_written((int16_t)band_row);
    const uint16_t row_offset = (uint16_t)(band_row * raster_band.row_bytes + (uint16_t)(image_x / 8));
    const uint16_t channel_step = error_row_dots;  // entries from one channel's row to the next
    uint16_t source_at = (uint16_t)(row.offset + 3 * image_skip);
    uint16_t error_at = (uint16_t)(error_rows.offset + 2 * image_x);
    int16_t carry[Planes] = {};
    int16_t left = image_width;
    uint8_t first_mask = (uint8_t)(0x80 >> image_bit);
    uint16_t in_byte = (uint16_t)(8 - image_bit);
    for (int16_t byte_index = 0; left > 0; ++byte_index) {
        const uint16_t count = left < (int16_t)in_byte ? (uint16_t)left : in_byte;
        uint8_t dots[Planes] = {};
        load_fs(row.segment);
        load_gs(error_rows.segment);
        auto* src = (FsRef<const uint8_t>*)(uintptr_t)source_at;
        auto* err = (GsRef<int16_t>*)(uintptr_t)error_at;
        uint8_t mask = first_mask;
        for (uint16_t n = count; n != 0; --n, src += 3, ++err, mask = (uint8_t)(mask >> 1)) {
            if constexpr (Planes == 4) {
                const uint8_t r = src[0], g = src[1], b = src[2];
                uint8_t l = r > g ? r : g;
                if (b > l) l = b;
                const int16_t white = (int16_t)(255 - l);
                const int16_t v[4] = {(int16_t)(err[0] + carry[0] + l),
                                      (int16_t)(r + err[channel_step] + carry[1] + white),
                                      (int16_t)(g + err[2 * channel_step] + carry[2] + white),
                                      (int16_t)(b + err[3 * channel_step] + carry[3] + white)};
#pragma unroll
                for (uint16_t k = 0; k < 4; ++k) {
                    if (diffuse(v[k], carry[k])) dots[k] |= mask;
                    err[k * channel_step] = carry[k];
                }
            } else {
                const uint16_t lum = (uint16_t)((uint16_t)(LUMINANCE.red[src[0]] + LUMINANCE.green[src[1]] +
                                                            LUMINANCE.blue[src[2]]) / 100);
                if (diffuse((int16_t)(err[0] + lum + carry[0]), carry[0])) dots[0] |= mask;
                err[0] = carry[0];
            }
        }
        source_at = (uint16_t)(source_at + 3 * count);
        error_at = (uint16_t)(error_at + 2 * count);
        left = (int16_t)(left - count);
        first_mask = 0x80;
        in_byte = 8;
        store_dots(row_offset, byte_index, dots, Planes);
    }
}
}  // namespace

void clear_image_continuation() {
    for (int16_t& x : ImageContinuation) x = -1;
}

void setup_image_rows(FarPtr<int16_t> rows, uint16_t row_dots, uint16_t dot_weight) {
    error_rows = rows;
    error_row_dots = row_dots;
    dot_weight_term = (int16_t)(dot_weight - 256);
    clear_image_continuation();
}

void setup_image_rows_mono(FarPtr<int16_t> row, uint16_t dot_weight) {
    setup_image_rows(row, raster_profile.row_dots(), dot_weight);
}

void raster_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows) { begin_image(x, y, width, rows, 4); }
void raster_begin_image_mono(int16_t x, int16_t y, int16_t width, int16_t rows) {
    begin_image(x, y, width, rows, 1);
}
void raster_image_row(FarPtr<const uint8_t> row) { image_row<4>(row); }
void raster_image_row_mono(FarPtr<const uint8_t> row) { image_row<1>(row); }
