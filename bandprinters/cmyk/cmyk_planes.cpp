/*
 * Holds one band of four ink planes and fills it from spans and from RGB image rows. Page rows
 * count up from the bottom while plane rows count down from band_top, so a row's place is band_top
 * - y. Spans are dithered straight into the planes; image rows wait in three staging lines until
 * the blue one completes the dot colours. At a band's end cmyk_find_blank_planes must run first,
 * because both sending and clearing go by the bits it leaves, and nothing may be drawn between it
 * and the clearing.
 */
#include "bandprinters/cmyk/cmyk_planes.h"

#include "bandprinters/dither_tables.h"
#include "bandprinters/masked_store.h"
#include "framework/band_test.h"
#include "framework/byte_runs.h"
#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"

DriverInfo cmyk_info;
BAND_TEST_INFO(cmyk_info);

namespace {
ClipWindow clip_window FAR_SEGMENT_1;

// The image span and where its next complete row goes.
struct StagedImage {
    int16_t band_row;  // band row (0 = band_top) of the next converted row
    ByteSpan span;     // on the page's byte grid
    uint16_t stage_count;  // planes of the current row staged, 0..3
    bool dropped;      // the span does not fit the staging lines: nothing is stored
} image;

uint8_t blank_planes;  // bit p: plane p of the band being sent has no dot

FarPtr<ClipWindow> clip() { return {near_offset(&clip_window), far_segment_1()}; }
// Fixed by the profile and not by the page, so planes keep their places when a narrower page sends
// fewer bytes of each row.
uint16_t plane_bytes() { return (uint16_t)(CMYK_PROFILE.band_rows * CMYK_PROFILE.stride); }
uint8_t* staging_line(uint16_t line) { return CMYK_PROFILE.staging + line * CMYK_PROFILE.stride; }

void reset_band_to_page_top() {
    cmyk_info.band_top = cmyk_page.page_y_max;
    // Both ends are inclusive: 24 rows from 2159 reach down to 2136.
    cmyk_info.band_bottom = (int16_t)(cmyk_page.page_y_max - (int16_t)(CMYK_PROFILE.band_rows - 1));
}

// Whites the span's bytes of the three staging lines.
void whiten_staged_span() {
    for (uint16_t line = 0; line < 3; ++line)
        far_fill(FarPtr<uint8_t>::near(staging_line(line) + image.span.first_byte), 0xFF,
                 (uint16_t)(image.span.middle_count + 1));
}

// The inks of the span's bytes of one staged row, dot by dot at once: a dot gets
// the inks that absorb the light it lacks, black alone where it has none.
void convert_staged_row(uint16_t band_row) {
    const ByteSpan& s = image.span;
    const uint8_t* red = staging_line(0);
    const uint8_t* green = staging_line(1);
    const uint8_t* blue = staging_line(2);
    uint8_t* yellow = cmyk_plane_row(PLANE_YELLOW, band_row);
    uint8_t* cyan = cmyk_plane_row(PLANE_CYAN, band_row);
    uint8_t* magenta = cmyk_plane_row(PLANE_MAGENTA, band_row);
    uint8_t* black = cmyk_plane_row(PLANE_BLACK, band_row);
    for (uint16_t i = 0; i <= s.middle_count; ++i) {
        const uint16_t k = (uint16_t)(s.first_byte + i);
        uint8_t mask = 0xFF;
        if (i == 0) mask = s.first_mask;
        // ANDed, not assigned: with middle_count 0 the first byte is also the last and needs both
        // masks.
        if (i == s.middle_count) mask &= s.last_mask;
        const uint8_t r = red[k], g = green[k], b = blue[k];
        // Cleared under the span first: the image is opaque within it.
        black[k] = (uint8_t)((black[k] & ~mask) | (~(r | g | b) & mask));
        // Per dot, light in red and green only gives yellow alone, light in blue only gives cyan
        // and magenta, no light gives black alone and full light gives no ink.
        cyan[k] = (uint8_t)((cyan[k] & ~mask) | (~r & (g | b) & mask));
        magenta[k] = (uint8_t)((magenta[k] & ~mask) | (~g & (r | b) & mask));
        yellow[k] = (uint8_t)((yellow[k] & ~mask) | (~b & (r | g) & mask));
    }
}
}  // namespace

void cmyk_open_channel(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code, const DriverInfo& tmpl) {
    far_copy(FarPtr<const uint8_t>::near((const uint8_t*)&tmpl), FarPtr<uint8_t>::near((uint8_t*)&cmyk_info),
             sizeof cmyk_info);
    // Must follow the template copy, which overwrites the whole structure. The page limits are
    // copied, so a later change of cmyk_page shows here only at the next open.
    cmyk_info.x_max = cmyk_page.page_x_max;
    cmyk_info.y_max = cmyk_page.page_y_max;
    reset_band_to_page_top();
    cmyk_info.line_width = 1;
    cmyk_info.work_area_size = (int16_t)CMYK_PROFILE.work_area_size;
    cmyk_info.work_area = FarPtr<uint8_t>::near(CMYK_PROFILE.work_area).address();
    out.set(FarPtr<DriverInfo>::near(&cmyk_info).address());
    channel_store_codes(open_code, write_code);
    channel_open(FarPtr<ChannelParams>::near(&channel_params));
}

void cmyk_reset_drawing() {
    image.stage_count = 0;
    cmyk_refill_staging();
    cmyk_clear_planes();
    clip().set({0, 0, cmyk_page.page_x_max, cmyk_page.page_y_max});
}

// The length is cast to 16 bits, so the four planes together must stay below 65536 bytes; 24 rows
// of 216 bytes make 20736.
void cmyk_clear_planes() { far_fill(FarPtr<uint8_t>::near(CMYK_PROFILE.planes), 0, (uint16_t)(4 * plane_bytes())); }

void cmyk_find_blank_planes() {
    blank_planes = 0;
    for (uint8_t plane = 0; plane < 4; ++plane)
        if (far_used_length(FarPtr<const uint8_t>::near(cmyk_plane_row(plane, 0)), plane_bytes()) == 0)
            blank_planes = (uint8_t)(blank_planes | 1 << plane);
}

bool cmyk_plane_blank(uint8_t plane) { return (blank_planes >> plane & 1) != 0; }

void cmyk_clear_inked_planes() {
    // A plane found blank holds only zeros already, so skipping it leaves the same result as
    // filling it.
    for (uint8_t plane = 0; plane < 4; ++plane)
        if (!cmyk_plane_blank(plane)) far_fill(FarPtr<uint8_t>::near(cmyk_plane_row(plane, 0)), 0, plane_bytes());
}
void cmyk_refill_staging() {
    far_fill(FarPtr<uint8_t>::near(CMYK_PROFILE.staging), 0xFF, (uint16_t)(3 * CMYK_PROFILE.stride));
}
void cmyk_restart_image_rows() {
    image.band_row = 0;
    image.stage_count = 0;
}

bool cmyk_next_band() {
    const int16_t rows = (int16_t)CMYK_PROFILE.band_rows;
    cmyk_info.band_top = (int16_t)(cmyk_info.band_top - rows);
    cmyk_info.band_bottom = (int16_t)(cmyk_info.band_bottom - rows);
    // With 2159 and 24 rows the 90th band spans 23 to 0; the next top would be -1, which ends the
    // page.
    if (cmyk_info.band_top > 0) {
        // A page height that is no multiple of the band leaves a shorter last band, and its rows
        // below y 0 take no drawing.
        if (cmyk_info.band_bottom < 0) cmyk_info.band_bottom = 0;
        return true;
    }
    reset_band_to_page_top();
    return false;
}

bool cmyk_count_copy() {
    // Copies 0 prints one copy instead of 256.
    if (cmyk_info.copies != 0) --cmyk_info.copies;
    // A count of 3 gives true, true, false: three renderings in all.
    return cmyk_info.copies != 0;
}

uint8_t* cmyk_plane_row(uint8_t plane, uint16_t row) {
    // With 24 rows of 216 bytes, plane 2 row 5 starts at 2 * 5184 + 5 * 216 = 11448.
    return CMYK_PROFILE.planes + plane * plane_bytes() + row * CMYK_PROFILE.stride;
}

void cmyk_send_row(const uint8_t* bytes, uint16_t count, uint8_t row_code) {
    // An all-zero row sends no command either; the row code names the head row, so the rows after
    // it do not shift.
    if (far_used_length(FarPtr<const uint8_t>::near(bytes), count) == 0) return;
    // The digits tell the printer how many bytes follow, so count has to equal the number they
    // spell.
    const uint8_t command[6] = {0x1B, 'I', row_code, (uint8_t)cmyk_page.digits[0], (uint8_t)cmyk_page.digits[1],
                                (uint8_t)cmyk_page.digits[2]};
    channel_write_near(command, sizeof command);
    channel_write_near(bytes, count);
}

// The length runs to the terminating 0, so a command with a 0 byte inside cannot be sent this way.
void cmyk_send_text(const char* text) { channel_write_near(text, far_string_length(FarPtr<const char>::near(text))); }

uint16_t cmyk_begin_band() { return 0; }

void cmyk_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(clip(), x_min, y_min, x_max, y_max);
}

void cmyk_span(int16_t x_left, int16_t x_right, int16_t y) {
    if (x_right < x_left || y < cmyk_info.band_bottom || y > cmyk_info.band_top) return;
    ByteSpan span;
    // Cut to the bytes that are sent, which may be fewer than the stride.
    if (!clip_byte_span(x_left, x_right, clip().get(), cmyk_page.line_bytes, span)) return;
    // A channel's pattern is the ink its missing light calls for.
    auto ink = [y](uint8_t light) { return (uint8_t)~dither_pattern(DITHER_33_RULE, (uint8_t)(255 - light), y); };
    // Full light 255 looks up entry 0, all dots set, and inverts to no ink; light 0 looks up entry
    // (255 + 4) / 8 = 32, no dots, and inverts to 0xFF.
    uint8_t yellow = ink(cmyk_info.colour_blue), cyan = ink(cmyk_info.colour_red),
            magenta = ink(cmyk_info.colour_green);
    // Dots common to all three inks move to black. Equal lights give three equal patterns, so a
    // grey prints in black alone.
    const uint8_t black = (uint8_t)(yellow & cyan & magenta);
    yellow ^= black;
    cyan ^= black;
    magenta ^= black;
    const uint16_t row = (uint16_t)(cmyk_info.band_top - y);
    const uint8_t patterns[4] = {yellow, cyan, magenta, black};
    // All four planes are stored, empty patterns too, since a span must erase the ink drawn under
    // it before.
    for (uint8_t plane = 0; plane < 4; ++plane)
        store_pattern_span(FarPtr<uint8_t>::near(cmyk_plane_row(plane, row)), span, patterns[plane]);
}

void cmyk_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip().get(), cmyk_info.band_bottom, cmyk_info.band_top, x_left, y_low, x_right, y_high,
                       cmyk_span);
}

void begin_staged_row(int16_t x, int16_t y, int16_t width) {
    const int last_dot = x + width - 1;  // not 16-bit: a wide image at a large x must not wrap
    // Negative for an image that starts above this band; its rows are then counted but not
    // converted until they reach row 0.
    image.band_row = (int16_t)(cmyk_info.band_top - y);
    image.stage_count = 0;
    image.dropped = width <= 0 || x < 0 || (last_dot >> 3) >= (int)CMYK_PROFILE.stride;
    // For x 5 and width 20 the dots are 5 to 24: first byte 0, middle_count 3, masks 0x07 and
    // 0x80.
    image.span = {(uint16_t)(x >> 3), (uint16_t)((last_dot >> 3) - (x >> 3)), (uint8_t)(0xFF >> (x & 7)),
                  (uint8_t)~(0xFF >> ((last_dot & 7) + 1))};
    // A row left incomplete before must not show through this image.
    cmyk_refill_staging();
}

void combine_image_row(FarPtr<const uint8_t> row) {
    // Leaves before the span is used, as its fields mean nothing for a negative x or an empty
    // width.
    if (image.dropped) return;
    store_source_span(FarPtr<uint8_t>::near(staging_line(image.stage_count)), image.span, row, 0);
    // The host delivers each row as red, green, blue; the first two calls only stage their line.
    if (++image.stage_count != 3) return;
    // Taken from the band's limits, not the profile, because the last band of a page can be
    // shorter.
    const int16_t rows_in_band = (int16_t)(cmyk_info.band_top - cmyk_info.band_bottom + 1);
    if (image.band_row >= 0 && image.band_row < rows_in_band) convert_staged_row((uint16_t)image.band_row);
    image.stage_count = 0;
    // Counts rows outside the band too, or an image starting above it would never arrive at row 0.
    ++image.band_row;
    whiten_staged_span();
}
