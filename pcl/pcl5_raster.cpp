// The PCL5 raster personality: spans, rectangles and one-dot lines halftoned
// from the grey level into an 80-row band, opaque 1-bit image rows, and each
// finished band sent as raster rows cut after their last inked byte.
#include "framework/channel.h"
#include "framework/far_memory.h"
#include "pcl5.h"
#include "plotter/send_command.h"

uint8_t pcl5_band_buffer[PCL5_BAND_ROWS * PCL5_ROW_BYTES];

namespace {

// 16 levels x rows y & 3, one nibble per row: bit 3 is x & 3 = 0, 1 = ink.
const uint8_t PCL5_CLUSTERED_PATTERNS[16][4] = {
    {0xF, 0xF, 0xF, 0xF}, {0xF, 0xB, 0xB, 0xF}, {0xF, 0xB, 0x9, 0xF}, {0xF, 0xB, 0x9, 0xB},
    {0xF, 0xB, 0x1, 0xB}, {0xB, 0xB, 0x1, 0xB}, {0xB, 0x9, 0x1, 0xB}, {0xB, 0x9, 0x0, 0xB},
    {0xB, 0x9, 0x0, 0x9}, {0xB, 0x9, 0x0, 0x1}, {0xB, 0x1, 0x0, 0x1}, {0x9, 0x1, 0x0, 0x1},
    {0x9, 0x0, 0x0, 0x1}, {0x9, 0x0, 0x0, 0x0}, {0x1, 0x0, 0x0, 0x0}, {0x0, 0x0, 0x0, 0x0},
};
const uint8_t PCL5_DISPERSED_PATTERNS[16][4] = {
    {0xF, 0xF, 0xF, 0xF}, {0xF, 0xD, 0xF, 0x7}, {0xF, 0xD, 0xF, 0x5}, {0xF, 0x5, 0xF, 0x5},
    {0xF, 0x5, 0xB, 0x5}, {0xE, 0x5, 0xB, 0x5}, {0xE, 0x5, 0xA, 0x5}, {0xA, 0x5, 0xA, 0x5},
    {0xA, 0x5, 0xA, 0x1}, {0xA, 0x4, 0xA, 0x1}, {0xA, 0x4, 0xA, 0x0}, {0xA, 0x0, 0xA, 0x0},
    {0xA, 0x0, 0x2, 0x0}, {0x8, 0x0, 0x2, 0x0}, {0x8, 0x0, 0x0, 0x0}, {0x0, 0x0, 0x0, 0x0},
};

// Runs on across spans, bands, pages and jobs of one load: never reseeded.
uint32_t random_state = 0x67B139E8;

struct ImageState {
    int16_t x, y, width;
    int16_t rows_left;
    int16_t row_counter;  // the k-th row after begin_image is image row y - k
} image;

uint8_t* band_row(int16_t r) { return pcl5_band_buffer + (uint16_t)r * PCL5_ROW_BYTES; }

// Bits a..b (0 = bit 7 of the byte) of one byte.
uint8_t bit_range(int16_t a, int16_t b) { return (uint8_t)((0xFF >> a) & ~(0xFF >> (b + 1))); }

// Where a line's dots can land: the band and the clip window, on the page. A dot
// outside is dropped before the span (which would drop it too) to keep long
// lines fast.
struct DotWindow {
    int16_t x_min, x_max, y_min, y_max;
} dot_window;

void set_dot_window() {
    const DriverInfo& info = pcl5_info;
    const ClipWindow& clip = pcl5_clip;
    dot_window = {clip.x_min > 0 ? clip.x_min : (int16_t)0, clip.x_max < info.x_max ? clip.x_max : info.x_max,
                  clip.y_min > info.band_bottom ? clip.y_min : info.band_bottom,
                  clip.y_max < info.band_top ? clip.y_max : info.band_top};
}

void dot(int16_t x, int16_t y) {
    const DotWindow& w = dot_window;
    if (x < w.x_min || x > w.x_max || y < w.y_min || y > w.y_max) return;
    pcl5_raster_span(x, x, y);
}

// Sets or clears each bit under `mask` in the byte of row at column `at`.
void store(uint8_t* row, int16_t at, uint8_t mask, uint8_t ink) {
    if (at < 0 || at >= (int16_t)PCL5_ROW_BYTES) return;
    row[at] = (uint8_t)((row[at] & ~mask) | (ink & mask));
}

// One line, stepped along its major axis from a to b (a <= b): the minor
// coordinate moves by `step` whenever the error passes `major`. Only positions
// from lo to hi on the major axis and from minor_lo to minor_hi on the minor one
// can land in the dot window. After k steps the minor coordinate has moved
// floor((major / 2 + k x minor_delta - 1) / major) times (k >= 1: the error stays
// within 1..major after the first step), so the steps whose dots can land are
// worked out at once and only they are walked: a line costs no more than the part
// of it inside the window, and nothing where it misses the band.
template <class Plot>
void step_line(int a, int b, int minor, int16_t step, uint32_t major, uint32_t minor_delta, int lo, int hi,
               int minor_lo, int minor_hi, Plot plot) {
    const uint32_t half = major / 2;
    // Minor moves that keep the dots inside minor_lo..minor_hi.
    const int moves_lo = step > 0 ? minor_lo - minor : minor - minor_hi;
    const int moves_hi = step > 0 ? minor_hi - minor : minor - minor_lo;
    if (moves_hi < 0) return;
    uint32_t first = lo > a ? (uint32_t)(lo - a) : 0;
    if (moves_lo > 0) {
        const uint32_t need = ((uint32_t)moves_lo * major + 1 - half + minor_delta - 1) / minor_delta;
        if (need > first) first = need;
    }
    const int end = b < hi ? b : hi;
    if (end < a) return;
    uint32_t last = (uint32_t)(end - a);
    const uint32_t most = ((uint32_t)(moves_hi + 1) * major - half) / minor_delta;
    if (most < last) last = most;
    if (first > last) return;
    uint32_t err = half + first * minor_delta;
    if (first != 0) {
        const uint32_t steps = (err - 1) / major;
        err -= steps * major;
        minor += step * (int)steps;
    }
    for (int p = a + (int)first, stop = a + (int)last; p <= stop; ++p) {
        plot(p, minor);
        err += minor_delta;
        if (err > major) {
            err -= major;
            minor += step;
        }
    }
}

void draw_line_dots(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (y1 == y2) {
        pcl5_raster_span(x1, x2, y1);
        return;
    }
    const DotWindow& w = dot_window;
    if (x1 == x2) {
        const int low = y1 < y2 ? y1 : y2, high = y1 < y2 ? y2 : y1;
        for (int y = low > w.y_min ? low : w.y_min; y <= high && y <= w.y_max; ++y) dot(x1, (int16_t)y);
        return;
    }
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool x_major = dx > dy;
    // The end points in order along the major axis.
    if (x_major ? x1 > x2 : y1 > y2) {
        int16_t t = x1; x1 = x2; x2 = t;
        t = y1; y1 = y2; y2 = t;
    }
    if (x_major)
        step_line(x1, x2, y1, y1 < y2 ? 1 : -1, (uint32_t)dx, (uint32_t)dy, w.x_min, w.x_max, w.y_min, w.y_max,
                  [](int x, int y) { dot((int16_t)x, (int16_t)y); });
    else
        step_line(y1, y2, x1, x1 < x2 ? 1 : -1, (uint32_t)dy, (uint32_t)dx, w.y_min, w.y_max, w.x_min, w.x_max,
                  [](int y, int x) { dot((int16_t)x, (int16_t)y); });
}

// Image pixels replace the band's bits inside the image's columns.
void merge_image_row(FarPtr<const uint8_t> source, int16_t r, int16_t x, int16_t width) {
    const int last_dot = (int)x + width - 1;
    const int first = x >> 3, last = last_dot >> 3;
    const uint8_t left = (uint8_t)(0xFF >> (x & 7));
    const uint8_t right = (uint8_t) ~(0xFF >> ((last_dot & 7) + 1));
    const FsRef<const uint8_t>* src = source.fs();
    uint8_t* row = band_row(r);
    for (int at = first; at <= last; ++at) {
        uint8_t mask = 0xFF;
        if (at == first) mask &= left;
        if (at == last) mask &= right;
        // Host rows are 1 = light; the band is 1 = ink.
        store(row, (int16_t)at, mask, (uint8_t)~src[at - first]);
    }
}

// The tail bytes one by one to a whole number of double words, then the rest
// scanned backwards with repe scasl: a blank row costs a quarter of its bytes.
uint16_t trimmed_row_length(const uint8_t* row, uint16_t length) {
    for (; (length & 3) != 0; --length)
        if (row[length - 1] != 0) return length;
    if (length == 0) return 1;
    uint32_t di = (uint16_t)(uintptr_t)(row + length - 4), cx = (uint32_t)(length >> 2);
    asm("std\n\t"
        "repe scasl\n\t"
        "cld"
        : "+D"(di), "+c"(cx)
        : "a"(0)
        : "cc", "memory");
    // CX is the index of the last non-zero double word, or 0 when none is.
    for (uint16_t end = (uint16_t)(4 * (uint16_t)cx + 4); end > 1; --end)
        if (row[end - 1] != 0) return end;
    return 1;
}

void send_band_rows() {
    const uint16_t n = (uint16_t)((pcl5_info.x_max + 7) / 8);
    // A band opened by the vector personality's open (option 3 after the open)
    // is the whole page: only the buffer's rows are sent.
    int16_t top_row = (int16_t)(pcl5_info.band_top - pcl5_info.band_bottom);
    if (top_row > PCL5_BAND_ROWS - 1) top_row = PCL5_BAND_ROWS - 1;
    for (int16_t r = top_row; r >= 0; --r) {
        const uint8_t* row = band_row(r);
        const uint16_t m = trimmed_row_length(row, n);
        send_command("%c*b%dW", ESC, m);
        channel_write_near(row, m);
    }
}

// Eight dots' random decisions in one go, the first dot in bit 7: each draw as
// dither_random_byte makes it, ink when its byte is above the grey level.
uint8_t random_ink_byte(uint32_t& state, uint8_t grey) {
    uint32_t shifted;
    uint8_t drawn, bits;
    asm(".rept 8\n\t"
        "addl $0x96D73111, %[state]\n\t"
        "movl %[state], %[shifted]\n\t"
        "shrl $11, %[shifted]\n\t"
        "xorl %[shifted], %[state]\n\t"
        "movb %b[state], %[drawn]\n\t"
        "xorb $0x88, %[drawn]\n\t"
        "cmpb %[drawn], %[grey]\n\t"  // carry: the drawn byte is above the grey
        "rclb $1, %[bits]\n\t"
        ".endr"
        : [state] "+q"(state), [shifted] "=&r"(shifted), [drawn] "=&q"(drawn), [bits] "=&q"(bits)
        : [grey] "q"(grey)
        : "cc");
    return bits;
}

// One decision per dot of the page from first to last (x 2400 on letter and
// legal too, though the row cannot hold it), stored only inside the row; whole
// bytes are decided eight dots at a time.
void random_span(uint8_t* row, int16_t first, int16_t last, uint8_t grey) {
    int x = first;
    auto one_dot = [&] {
        const bool ink = dither_random_byte() > grey;
        if (x <= PCL5_LAST_DOT) store(row, (int16_t)(x >> 3), (uint8_t)(0x80 >> (x & 7)), ink ? 0xFF : 0x00);
        ++x;
    };
    while (x <= last && (x & 7) != 0) one_dot();
    if (x + 7 <= last && x <= PCL5_LAST_DOT) {
        uint32_t state = random_state;
        for (; x + 7 <= last && x <= PCL5_LAST_DOT; x += 8) row[x >> 3] = random_ink_byte(state, grey);
        random_state = state;
    }
    while (x <= last) one_dot();
}

}  // namespace

uint8_t dither_random_byte() {
    random_state += 0x96D73111;
    random_state ^= random_state >> 11;
    return (uint8_t)((random_state & 0xFF) ^ 0x88);
}

uint16_t pcl5_raster_begin_band() {
    far_fill(FarPtr<uint8_t>::near(pcl5_band_buffer), 0, sizeof pcl5_band_buffer);
    return 0;
}

uint16_t pcl5_raster_end_band() {
    DriverInfo& info = pcl5_info;
    send_band_rows();
    if (info.band_bottom > 0) {
        info.band_top = (int16_t)(info.band_top - PCL5_BAND_ROWS);
        info.band_bottom = (int16_t)(info.band_bottom - PCL5_BAND_ROWS);
        if (info.band_bottom < 0) info.band_bottom = 0;
        return 1;
    }
    info.band_top = info.y_max;
    info.band_bottom = (int16_t)(info.y_max - (PCL5_BAND_ROWS - 1));
    send_command("%c*rB", ESC);
    send_command("%c&l%dX", ESC, info.copies);
    send_command("\x0c");
    return 0;
}

uint16_t pcl5_raster_close(uint16_t abort) {
    if (abort != 0) send_command("%cE", ESC);
    channel_close(abort);
    return 0;
}

void pcl5_raster_span(int16_t x_left, int16_t x_right, int16_t y) {
    const DriverInfo& info = pcl5_info;
    const ClipWindow& clip = pcl5_clip;
    if (y > info.band_top || y > clip.y_max || y < info.band_bottom || y < clip.y_min) return;
    int16_t xl = x_left, xr = x_right;
    if (xr < xl) {
        xl = x_right;
        xr = x_left;
    }
    if (xl > clip.x_max || xr < clip.x_min) return;
    if (xl < clip.x_min) xl = clip.x_min;
    if (xr > clip.x_max) xr = clip.x_max;
    const uint8_t grey = info.colour_red;
    uint8_t* row = band_row((int16_t)((y - info.band_bottom) % PCL5_BAND_ROWS));

    if (pcl5_settings.dither == 2 && grey != 0 && grey != 255) {
        random_span(row, xl > 0 ? xl : (int16_t)0, xr < info.x_max ? xr : info.x_max, grey);
        return;
    }
    // The patterns repeat every four dots: whole bytes at once. The random method
    // at grey 0 or 255 takes no random number: all ink or none.
    uint8_t pattern = grey == 0 ? 0xFF : 0x00;
    if (pcl5_settings.dither != 2) {
        const uint8_t (&patterns)[16][4] =
            pcl5_settings.dither == 0 ? PCL5_CLUSTERED_PATTERNS : PCL5_DISPERSED_PATTERNS;
        const uint8_t nibble = patterns[grey >> 4][y & 3];
        pattern = (uint8_t)(nibble << 4 | nibble);
    }
    if (xl < 0) xl = 0;
    if (xr > PCL5_LAST_DOT) xr = PCL5_LAST_DOT;
    if (xl > xr) return;
    const int16_t first = (int16_t)(xl >> 3), last = (int16_t)(xr >> 3);
    const uint8_t left = bit_range((int16_t)(xl & 7), 7), right = bit_range(0, (int16_t)(xr & 7));
    if (first == last) {
        store(row, first, (uint8_t)(left & right), pattern);
        return;
    }
    store(row, first, left, pattern);
    far_fill(FarPtr<uint8_t>::near(row + first + 1), pattern, (uint16_t)(last - first - 1));
    store(row, last, right, pattern);
}

// Rows outside the band or the clip window draw nothing (and take no random
// numbers): they are skipped.
void pcl5_raster_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(pcl5_clip, pcl5_info.band_bottom, pcl5_info.band_top, x_left, y_low, x_right, y_high,
                       pcl5_raster_span);
}

namespace {
// Every point above the band or every point below it: no segment reaches the band.
bool beside_band(int16_t count, FarPtr<const int16_t> points) {
    const DriverInfo& info = pcl5_info;
    const FsRef<const int16_t>* p = points.fs();
    bool above = true, below = true;
    for (int16_t i = 0; i < count; ++i) {
        const int16_t y = p[2 * i + 1];
        above = above && y > info.band_top;
        below = below && y < info.band_bottom;
    }
    return above || below;
}
}  // namespace

// A list beside the band is answered without a change (band_polyline_entry answers
// it the same way before the slot entry).
void pcl5_raster_polyline(int16_t count, FarPtr<const int16_t> points, uint16_t closed) {
    if (!point_list_usable(count, points) || beside_band(count, points)) return;
    set_dot_window();
    const FsRef<const int16_t>* p = points.fs();
    for (int16_t i = 0; i + 1 < count; ++i) {
        p = points.fs();
        draw_line_dots(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]);
    }
    if (closed) {
        p = points.fs();
        const int16_t last = (int16_t)(2 * (count - 1));
        draw_line_dots(p[last], p[last + 1], p[0], p[1]);
    }
}

void pcl5_raster_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows) {
    // The host's rows hold ((x & 7) + width + 7) / 8 bytes, the first pixel at bit x & 7.
    image = {x, y, width, rows, 0};
}

// Rows beyond the announced count are dropped.
void pcl5_raster_image_row(FarPtr<const uint8_t> row) {
    if (image.rows_left <= 0) return;
    const int r = image.y - pcl5_info.band_bottom - image.row_counter;
    if (image.width > 0 && r >= 0 && r < PCL5_BAND_ROWS) merge_image_row(row, (int16_t)r, image.x, image.width);
    ++image.row_counter;
    --image.rows_left;
}
