// RGB image rows error-diffused into the band buffer: four planes K, C, M, Y from
// the brightness split, or one plane from the luminance.
#include "raster/diffusion_kernels.h"
#include "raster/raster_engine.h"

DiffusionState diffusion;

constexpr LuminanceProducts make_luminance_products() {
    LuminanceProducts t{};
    for (uint32_t v = 0; v < 256; ++v) {
        t.red[v] = 30 * 5243 * v;
        t.green[v] = 59 * 5243 * v;
        t.blue[v] = 11 * 5243 * v;
    }
    return t;
}
extern "C" constexpr LuminanceProducts LUMINANCE = make_luminance_products();
// The kernel's shift stands for the division by 100 over every sum a pixel gives.
constexpr bool luminance_shift_is_exact() {
    for (uint32_t sum = 0; sum <= 100 * 255; ++sum)
        if ((sum * 5243) >> 19 != sum / 100) return false;
    return true;
}
static_assert(luminance_shift_is_exact());

namespace {
FarPtr<int16_t> error_rows;  // planes x row_dots entries, channel k at k x row_dots
uint16_t error_row_dots;

// Picture x positions that continue into the next band; -1 = free.
int16_t ImageContinuation[4];

// Set by begin_image for the rows of this band.
int16_t image_x, image_skip, image_width, image_bit;
uint8_t image_first_keep, image_last_keep;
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

// Runs the kernel over one byte of `count` pixels that starts at dot `bit`: the
// kernel stores the byte's dots right-aligned, so they move into place here, and
// the dots outside the picture (`keep`) come back from the byte as it was.
void diffuse_part_byte(void (*kernel)(), uint16_t planes, uint16_t count, uint16_t bit, uint8_t keep) {
    uint8_t old[4];
    const FarPtr<uint8_t> at = {diffusion.dest, diffusion.dest_segment};
    for (uint16_t k = 0; k < planes; ++k) old[k] = at.get((uint16_t)(k * raster_band.plane_bytes));
    diffusion.bytes = 1;
    diffusion.start_mask = (uint8_t)(1u << (count - 1));
    kernel();
    const uint16_t shift = (uint16_t)(8 - bit - count);
    for (uint16_t k = 0; k < planes; ++k) {
        const uint16_t i = (uint16_t)(k * raster_band.plane_bytes);
        at.set(i, (uint8_t)((old[k] & keep) | (uint8_t)(at.get(i) << shift)));
    }
}

// The row's pixels go through the kernel a byte of dots at a time: a first byte
// the picture starts inside, its whole bytes, and a last byte it ends inside.
template <uint16_t Planes> void image_row(FarPtr<const uint8_t> row) {
    const int16_t y = take_image_row();
    if (y < 0) return;
    const uint16_t row_in_band = (uint16_t)(driver_info.band_top - y);
    note_row_written((int16_t)row_in_band);
    void (*const kernel)() = Planes == 4 ? diffuse_bytes_planes : diffuse_bytes_mono;
    diffusion.source = (uint16_t)(row.offset + 3 * image_skip);
    diffusion.source_segment = row.segment;
    diffusion.error = (uint16_t)(error_rows.offset + 2 * image_x);
    diffusion.error_segment = error_rows.segment;
    const FarPtr<uint8_t> dest = band_row(0, row_in_band) + (uint16_t)(image_x / 8);
    diffusion.dest = dest.offset;
    diffusion.dest_segment = dest.segment;
    diffusion.plane_bytes = raster_band.plane_bytes;
    diffusion.carry = 0;
    diffusion.row_start = 1;
    uint16_t left = (uint16_t)image_width;
    if (image_bit != 0 || left < 8) {
        const uint16_t room = (uint16_t)(8 - image_bit);
        const uint16_t count = left < room ? left : room;
        left = (uint16_t)(left - count);
        diffuse_part_byte(kernel, Planes, count, (uint16_t)image_bit,
                          (uint8_t)(image_first_keep | (left == 0 ? image_last_keep : 0)));
    }
    if (left >= 8) {
        diffusion.bytes = (uint16_t)(left / 8);
        diffusion.start_mask = 0x80;
        kernel();
        left = (uint16_t)(left % 8);
    }
    if (left > 0) diffuse_part_byte(kernel, Planes, left, 0, image_last_keep);
}
}  // namespace

void clear_image_continuation() {
    for (int16_t& x : ImageContinuation) x = -1;
}

void setup_image_rows(FarPtr<int16_t> rows, uint16_t row_dots, uint16_t dot_weight) {
    error_rows = rows;
    error_row_dots = row_dots;
    diffusion.dot_term = (int16_t)(dot_weight - 256);
    diffusion.dot_term_light = (int16_t)(dot_weight - 1);
    diffusion.channel_step = (uint16_t)(2 * row_dots);
    diffusion.channel_step3 = (uint16_t)(6 * row_dots);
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
