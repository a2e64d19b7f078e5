// The colour printer's options, open, drawing into the three planes, and the
// band, page and copies loop.
#include "pclcolour.h"

#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"
#include "plotter/send_command.h"

// Renders a page for a colour printer band by band from the top down, holding each band as three
// 1-bit planes in which a set bit is light. Opening turns the stored options into page size, band
// layout and printer set-up commands, so an option changed later waits for the next open. Spans,
// rectangles and image rows then write into the shared band buffer using that layout. Ending a
// band sends it, leaves the buffer white and moves the band window; a result of 1 means another
// band is due, lower on the page or at the top for a further copy.
PclColourBand pclcolour_band;
// The planes lie one after another, red, green, blue, each with the band's top row first.
uint8_t pclcolour_band_buffer[PCLCOLOUR_BAND_BYTES];
uint8_t pclcolour_work_area[PCLCOLOUR_WORK_AREA_BYTES];

namespace {

// Byte for row y & 3 of each of the 17 levels; level L has 2L of its 32 bits set.
const uint8_t PCLCOLOUR_DITHER[17][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0x80, 0x08, 0x00, 0x00}, {0x80, 0x08, 0x20, 0x02}, {0xA0, 0x0A, 0x20, 0x02},
    {0xA0, 0x0A, 0xA0, 0x0A}, {0xA0, 0x4A, 0xA4, 0x0A}, {0xA1, 0x4A, 0xA4, 0x1A}, {0xA1, 0x5A, 0xA5, 0x1A},
    {0xA5, 0x5A, 0xA5, 0x5A}, {0xE5, 0x5E, 0xA5, 0x5A}, {0xE5, 0x5E, 0xB5, 0x5B}, {0xF5, 0x5F, 0xB5, 0x5B},
    {0xF5, 0x5F, 0xF5, 0x5F}, {0xF5, 0xDF, 0xFD, 0x5F}, {0xF7, 0xDF, 0xFD, 0x7F}, {0xF7, 0xFF, 0xFF, 0x7F},
    {0xFF, 0xFF, 0xFF, 0xFF},
};

struct Settings {
    uint16_t speed_code = 12;
    uint16_t resolution = 1;  // 0 = 90 dpi, 1 = 180 dpi
    uint16_t paper = 0;
    uint8_t print_mode = 0;
    uint16_t paper_source = 0;
} settings;

ClipWindow clip;
ImageRowState image;

// Filling with ones gives white, because a set bit is light in all three planes.
void clear_band() { far_fill(FarPtr<uint8_t>::near(pclcolour_band_buffer), 0xFF, PCLCOLOUR_BAND_BYTES); }

int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }

}  // namespace

// A value that fails its range check leaves the earlier setting in place. The paper limit keeps
// the index inside the five entries of PCLCOLOUR_PAGES.
void pclcolour_set_option(uint16_t number, uint16_t value) {
    switch (number) {
        case 1:  // 9600 down to 1200 baud only
            if (value < 4) settings.speed_code = SPEED_CODES[value];
            break;
        case 2:  // 2 or more would make the divisor 0 or negative
            if (value <= 1) settings.resolution = value;
            break;
        case 3:
            if (value < 5) settings.paper = value;
            break;
        case 4: settings.print_mode = (uint8_t)value; break;
        case 5: settings.paper_source = value; break;
        default: break;
    }
}

uint16_t pclcolour_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(settings.speed_code);

    const PclColourPaper& paper = PCLCOLOUR_PAGES[settings.paper];
    const int16_t divisor = (int16_t)(2 - settings.resolution);
    const int16_t width = (int16_t)(paper.width / divisor), height = (int16_t)(paper.height / divisor);
    PclColourBand& band = pclcolour_band;
    band.row_bytes = (uint16_t)(width / 8);
    // As many whole rows as three planes can share: a 1440-dot width gives 180 bytes a row, 27000
    // / 540 = 50 rows and 9000 bytes a plane.
    band.rows = (uint16_t)(PCLCOLOUR_BAND_BYTES / (3 * band.row_bytes));
    band.plane_bytes = (uint16_t)(band.rows * band.row_bytes);

    DriverInfo& info = pclcolour_info;
    uint8_t scale = (uint8_t)(8 / divisor);
    if (settings.paper == 1 || settings.paper == 2) scale = (uint8_t)(scale * 2);  // legal, ledger
    info.resolution_scale = scale;
    info.x_max = (int16_t)(width - 1);
    info.y_max = (int16_t)(height - 1);
    info.band_top = (int16_t)(height - 1);
    info.band_bottom = (int16_t)(height - band.rows);
    info.colour_count = 0;
    info.palette = {0, 0};
    info.work_area_size = PCLCOLOUR_WORK_AREA_BYTES;
    info.work_area = FarPtr<uint8_t>::near(pclcolour_work_area).address();

    out.set(FarPtr<DriverInfo>::near(&info).address());
    clip = {0, 0, info.x_max, info.y_max};

    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x1b escape.
    send_command("\x1b" "E");
    send_command("\x1b*r3U");
    // Selects compression mode 2, which must match the encoding compress_plane_row produces.
    send_command("\x1b*b2M");
    send_command("\x1b&l");
    send_command(paper.size_code);
    send_command("A");
    send_command("\x1b&l%dH", (uint16_t)(settings.paper_source + 1));
    send_command("\x1b&l1E");
    send_command("\x1b*p-22Y");
    send_command(settings.resolution == 0 ? "\x1b*t90R" : "\x1b*t180R");
    if (settings.print_mode != 0) send_command("\x1b&k3W");
    send_command("\x1b*r1A");
    // Drawing assumes a white buffer; the first band gets it here, later ones from
    // pclcolour_end_band.
    clear_band();
    return 0;
}

void pclcolour_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&clip), x_min, y_min, x_max, y_max);
}

void pclcolour_span(int16_t x_left, int16_t x_right, int16_t y) {
    const DriverInfo& info = pclcolour_info;
    if (y < info.band_bottom || y > info.band_top) return;
    const PclColourBand& band = pclcolour_band;
    // Kept to the band row as well as the clip window: a window beyond the page
    // must not reach the next row or plane.
    const int16_t xl = max16(max16(x_left, clip.x_min), 0);
    const int16_t xr = min16(min16(x_right, clip.x_max), (int16_t)(band.row_bytes * 8 - 1));
    // Past this test both ends are at least 0, so the unsigned shifts below are sound. A span
    // given right to left also ends here, as the ends are not swapped.
    if (xr < xl) return;
    const uint16_t first = (uint16_t)xl >> 3, last = (uint16_t)xr >> 3;
    uint8_t first_mask = (uint8_t)(0xFF >> (xl & 7));
    // Bit 7 is the leftmost dot. For dots 10 to 20 the first mask is 0x3F in byte 1 and the last
    // mask 0xF8 in byte 2.
    const uint8_t last_mask = (uint8_t) ~(0xFF >> ((xr & 7) + 1));
    if (first == last) first_mask &= last_mask;
    const uint8_t channels[3] = {info.colour_red, info.colour_green, info.colour_blue};
    uint8_t* row = pclcolour_band_buffer + (uint16_t)(info.band_top - y) * band.row_bytes;
    for (uint16_t c = 0; c < 3; ++c, row += band.plane_bytes) {
        // Rounds 0..255 to levels 0..16: 7 gives 0, 8 gives 1, 247 gives 15 and 248 gives 16.
        // Indexing by page row y keeps the pattern continuous across bands.
        const uint8_t p = PCLCOLOUR_DITHER[(channels[c] + 8) >> 4][y & 3];
        row[first] = (uint8_t)((row[first] & ~first_mask) | (p & first_mask));
        if (first == last) continue;
        // The count cannot go below 0 because a one-byte span has already left; neighbouring bytes
        // give 0.
        far_fill(FarPtr<uint8_t>::near(row + first + 1), p, (uint16_t)(last - first - 1));
        row[last] = (uint8_t)((row[last] & ~last_mask) | (p & last_mask));
    }
}

void pclcolour_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip, pclcolour_info.band_bottom, pclcolour_info.band_top, x_left, y_low, x_right, y_high,
                       pclcolour_span);
}

void pclcolour_begin_image(int16_t x, int16_t y, int16_t width) {
    begin_image_rows(image, x, y, width, pclcolour_info.band_top, pclcolour_info.band_bottom, pclcolour_band.row_bytes,
                     near_offset(pclcolour_band_buffer));
}

// Host plane rows are 1 = light like the band: the bits are merged as they come.
void put_image_plane_row(FarPtr<const uint8_t> row) {
    if (image_row_in_band(image)) {
        // image.dest is the row's place in the red plane; the plane number steps it to green or
        // blue.
        uint8_t* dest = (uint8_t*)(uintptr_t)(uint16_t)(image.dest + image.plane * pclcolour_band.plane_bytes);
        const FsRef<const uint8_t>* src = row.fs();
        // middle_count is also the index of the last byte, so 0 means both edges share one byte
        // and their masks must be combined. Source bytes are not shifted, so they must already
        // have the band's bit alignment.
        if (image.middle_count == 0) {
            const uint8_t mask = (uint8_t)(image.first_mask & image.last_mask);
            dest[0] = (uint8_t)((dest[0] & ~mask) | (src[0] & mask));
        } else {
            dest[0] = (uint8_t)((dest[0] & ~image.first_mask) | (src[0] & image.first_mask));
            for (uint16_t i = 1; i < image.middle_count; ++i) dest[i] = src[i];
            const uint16_t n = image.middle_count;
            dest[n] = (uint8_t)((dest[n] & ~image.last_mask) | (src[n] & image.last_mask));
        }
    }
    // Counted even when the row lies outside the band, so that the plane order stays in step.
    // Three plane rows make one image row.
    if (++image.plane == 3) {
        image.plane = 0;
        next_image_row(image, pclcolour_band.row_bytes);
    }
}

uint16_t pclcolour_end_band() {
    DriverInfo& info = pclcolour_info;
    // An all-white band is already in the state the next one needs, so clearing is skipped.
    if (!send_colour_band()) clear_band();
    const int16_t rows = (int16_t)pclcolour_band.rows;
    if (info.band_bottom != 0) {
        info.band_top = (int16_t)(info.band_top - rows);
        // Stopping at exactly 0 is what lets the test above recognise the last band. With 120 rows
        // and 50 to a band, the bands are 119..70, 69..20 and 19..0.
        info.band_bottom = max16((int16_t)(info.band_bottom - rows), 0);
        return 1;
    }
    send_command("\x0c");
    // 0 copies prints one, rather than wrapping round to 255 more renderings.
    info.copies = info.copies > 1 ? (uint8_t)(info.copies - 1) : 0;
    info.band_top = info.y_max;
    info.band_bottom = (int16_t)(info.y_max - rows + 1);
    // With copies at 3 the page ends return 1, 1 and 0, giving three renderings; the count in
    // DriverInfo is used up on the way.
    return info.copies != 0 ? 1 : 0;
}

uint16_t pclcolour_close(uint16_t abort) {
    // Raster graphics are ended and the printer reset while the channel is still open, whatever
    // the value of abort.
    send_command("\x1b*rC");
    send_command("\x1b" "E");
    channel_close(abort);
    return 0;
}
