/*
 * Holds one band of the page, one colour component a pixel, and moves it down the page three times
 * for an exposure. raster_open comes before any drawing, because the fills and image rows work
 * from the DriverInfo, width and colour references it stores. Both write through colour_pass,
 * which raster_end_band advances, so the same page is drawn again for each component. The sender
 * learns from blank_band_bytes and blank_row_bytes how much of the band it can treat as zeros.
 */
#include "raster_core.h"

#include "framework/byte_runs.h"
#include "framework/far_memory.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"

uint8_t band_buffer[BAND_BUFFER_BYTES];
uint8_t raster_state[RASTER_STATE_BYTES];
uint16_t colour_pass;
int16_t raster_width;

namespace {
DriverInfo* info;
FarPtr<const uint8_t> colour_refs[3];
bool setup_pending = true;
int16_t image_last;     // clipped image width minus 1
uint16_t image_offset;  // where the next image row that falls into the band goes
bool band_drawn;        // something was stored since the band was cleared

int16_t& field(uint8_t offset) { return *(int16_t*)(raster_state + offset); }
// The marker 0xFF would otherwise address a byte far past the 24-byte record.
void set_field(uint8_t offset, int16_t value) {
    if (offset != NOT_IN_RECORD) field(offset) = value;
}
ClipWindow clip() { return *(ClipWindow*)(raster_state + RASTER_LAYOUT.clip); }

// The first byte of page row y in the band, or -1 when the row is not in the
// band or would not fit the buffer.
int32_t band_row_offset(int16_t y) {
    if (y > info->band_top || y < info->band_bottom) return -1;
    // Page rows count upwards, so the highest row comes first: with band_top 999 and 1500 dots a
    // row, row 997 starts at byte 3000.
    const int32_t offset = (int32_t)(info->band_top - y) * raster_width;
    // At 1500 bytes a row, band row 9 ends at 15000 and fits; band row 10 would end at 16500 and
    // is refused.
    if (offset + raster_width > BAND_BUFFER_BYTES) return -1;
    return offset;
}

void point_image_row_at(bool store) {
    set_slot(slot::image_row, store ? slot_handler<rgb_band_image_row> : SlotHandler{nullptr, 0});
}
}  // namespace

void raster_publish(DriverInfo& d, FarPtr<FarAddress> out) {
    d.colour_count = 0;
    d.palette = {0, 0};
    d.work_area_size = 1;
    d.work_area = FarPtr<uint8_t>::near(raster_state).address();
    out.set(FarPtr<DriverInfo>::near(&d).address());
    colour_pass = 0;
    setup_pending = true;
    clear_band_buffer();
}

void raster_open(DriverInfo& d, int16_t width, int16_t height) {
    info = &d;
    raster_width = width;
    // These refer to the fields themselves, so a fill uses the colour that info holds at that
    // moment.
    colour_refs[0] = FarPtr<const uint8_t>::near(&d.colour_red);
    colour_refs[1] = FarPtr<const uint8_t>::near(&d.colour_green);
    colour_refs[2] = FarPtr<const uint8_t>::near(&d.colour_blue);
    raster_set_clip(0, 0, width, height);
    field(RASTER_LAYOUT.stride) = width;
    raster_set_height(height);
    field(RASTER_LAYOUT.first_area) = 1;
}

void raster_set_height(int16_t height) { field(RASTER_LAYOUT.height) = height; }
void raster_band_at_top(DriverInfo& d, uint16_t band_lines) {
    d.band_top = d.y_max;
    // Both ends belong to the band: y_max 1000 with 8 lines gives rows 1000 to 993.
    d.band_bottom = (int16_t)(d.y_max - band_lines + 1);
    if (d.band_bottom < 0) d.band_bottom = 0;
}

// Asking changes the state: a true answer clears the flag, and only a call during a later colour
// pass sets it again. It must therefore be asked at every band, or the next copy gets no page
// setup.
bool raster_setup_due() {
    if (colour_pass == 0 && setup_pending) {
        setup_pending = false;
        return true;
    }
    if (colour_pass > 0) setup_pending = true;
    return false;
}

BandEnd raster_end_band(DriverInfo& d, uint16_t band_lines) {
    if (d.band_bottom != 0) {
        d.band_top = (int16_t)(d.band_top - band_lines);
        d.band_bottom = (int16_t)(d.band_bottom - band_lines);
        // The last band may be shorter: from y_max 1000 in steps of 8, row 0 is left as a band of
        // its own.
        if (d.band_bottom < 0) d.band_bottom = 0;
        return BandEnd::next_band;
    }
    raster_band_at_top(d, band_lines);
    field(RASTER_LAYOUT.first_area) = 1;
    if (++colour_pass <= 2) return BandEnd::next_pass;
    colour_pass = 0;
    if (d.copies != 0) --d.copies;
    return BandEnd::exposure_done;
}
void clear_band_buffer() {
    far_fill(FarPtr<uint8_t>::near(band_buffer), 0, BAND_BUFFER_BYTES);
    band_drawn = false;
}
void band_buffer_used() { band_drawn = true; }
uint16_t blank_band_bytes(uint16_t rows) {
    const uint16_t bytes = (uint16_t)(rows * raster_width);
    // Drawing with a component of 0 also marks the band, so the scan can still find it wholly
    // blank.
    return band_drawn ? far_run_length(FarPtr<const uint8_t>::near(band_buffer), 0, bytes) : bytes;
}
uint16_t blank_row_bytes(uint16_t blank, uint16_t r) {
    const uint16_t start = (uint16_t)(r * raster_width);
    // With blank 3700 and 1500 bytes a row, rows 0 and 1 give 1500, row 2 gives 700 and row 3
    // gives 0.
    if (blank <= start) return 0;
    return blank - start < (uint16_t)raster_width ? (uint16_t)(blank - start) : (uint16_t)raster_width;
}

void raster_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near((ClipWindow*)(raster_state + RASTER_LAYOUT.clip)), x_min, y_min, x_max,
                    y_max);
}

void rgb_band_fill_span(int16_t x_left, int16_t x_right, int16_t y) {
    const int32_t row = band_row_offset(y);
    if (row < 0) return;
    const ClipWindow c = clip();
    if (x_left > c.x_max || x_right < c.x_min) return;
    // Also cut to the row's own columns: column width and beyond would land on
    // the next row or outside the buffer.
    int16_t left = x_left < c.x_min ? c.x_min : x_left;
    int16_t right = x_right > c.x_max ? c.x_max : x_right;
    if (left < 0) left = 0;
    if (right > raster_width - 1) right = (int16_t)(raster_width - 1);
    // A span starting at column raster_width can pass the clip test and have nothing left after
    // the cut.
    if (right < left) return;
    const uint8_t value = colour_refs[colour_pass].get();
    band_drawn = true;
    far_fill(FarPtr<uint8_t>::near(band_buffer + row + left), value, (uint16_t)(right - left + 1));
}

void rgb_band_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip(), info->band_bottom, info->band_top, x_left, y_low, x_right, y_high,
                       rgb_band_fill_span);
}

void rgb_band_begin_image(int16_t x, int16_t y, int16_t width, int16_t rows) {
    const ClipWindow c = clip();
    const int32_t image_right = (int32_t)x + width - 1;
    const bool used = image_right >= c.x_min && x <= c.x_max && (int32_t)y - rows + 1 <= info->band_top &&
                      y >= info->band_bottom;
    point_image_row_at(used);
    int32_t first = x > c.x_min ? x : c.x_min;
    int32_t last = image_right < c.x_max ? image_right : c.x_max;
    if (first < 0) first = 0;
    if (last > raster_width - 1) last = raster_width - 1;
    // An image at x -20, 100 wide, with a window from column 0, skips 20 source pixels and stores
    // columns 0 to 79, so image_last is 79.
    field(RASTER_LAYOUT.left_skip) = (int16_t)(first - x);
    image_last = (int16_t)(last - first);
    set_field(RASTER_LAYOUT.image_last, image_last);
    field(RASTER_LAYOUT.current_row) = y;
    field(RASTER_LAYOUT.first_area) = 0;
    // An image that starts above the band stores its first row at band_top; the rows before it are
    // only counted off.
    const int16_t top = y < info->band_top ? y : info->band_top;
    if (top >= info->band_bottom) image_offset = (uint16_t)((info->band_top - top) * raster_width + first);
    field(RASTER_LAYOUT.stride) = raster_width;
}

void rgb_band_image_row(FarPtr<const uint8_t> row) {
    const int16_t r = field(RASTER_LAYOUT.current_row);
    // Counted before the early return, so rows above the band still bring the image closer to it.
    field(RASTER_LAYOUT.current_row) = (int16_t)(r - 1);
    if (r > info->band_top) return;
    // This row is the band's lowest, so the slot is emptied now, though the row itself is still
    // stored below.
    if (r - 1 < info->band_bottom) point_image_row_at(false);
    if (image_last >= 0 && image_offset + image_last < BAND_BUFFER_BYTES) {
        band_drawn = true;
        const uint16_t skip = (uint16_t)field(RASTER_LAYOUT.left_skip);
        // Source pixels are three bytes each: in the green pass with a skip of 20, the first byte
        // taken is 1 + 60 = 61.
        FsRef<const uint8_t>* source = row.fs() + colour_pass;
        for (uint16_t k = 0; k <= (uint16_t)image_last; ++k)
            band_buffer[image_offset + k] = source[3 * (uint16_t)(skip + k)];
    }
    image_offset = (uint16_t)(image_offset + raster_width);
}
