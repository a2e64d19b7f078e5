/*
 * Renders a page top down, one band at a time, into a single in-memory band that goes straight to
 * the channel. The options are read by open, which fills the info block and sends the setup
 * commands. Spans, rectangles and image rows then set bits in the planes, and end-of-band sends
 * them, clears them and moves the band limits down. Nothing of a sent band is kept, so each
 * further copy needs the page drawn again.
 */
#include "bandprinters/rgb/rgb_serial.h"

#include "bandprinters/dither_tables.h"
#include "bandprinters/masked_store.h"
#include "framework/band_test.h"
#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"

// Handed out by address in rgb_open; colours and the copy count are read from here at the time of
// use.
DriverInfo rgb_info;
BAND_TEST_INFO(rgb_info);

namespace {
// Options outlive a job: rgb_open reads them but does not reset them, so they must be set before
// it.
uint16_t speed_code = 12;
uint16_t page_length_index;

// Plane 0 red, 1 green, 2 blue; band row i of a plane at i x 79; 1 = light.
uint8_t rgb_planes[3 * RGB_PLANE_BYTES];
uint8_t work_buffer[1896];
ClipWindow clip_window;
ImageRowState image_state;

const uint8_t FORM_FEED[] = {0x0C};

// Needs y_max in place. Both limits are inclusive, hence the 9 between them for 10 rows.
void reset_band_to_page_top() {
    rgb_info.band_top = rgb_info.y_max;
    rgb_info.band_bottom = (int16_t)(rgb_info.y_max - (RGB_BAND_ROWS - 1));
}

// All ones is full light in every plane, so undrawn dots stay blank.
void clear_planes() { far_fill(FarPtr<uint8_t>::near(rgb_planes), 0xFF, sizeof rgb_planes); }

void send_rgb_band() {
    // y grows upwards, so buffer row 0 is band_top. A short last band sends just its own rows:
    // limits 3 and 0 give four.
    for (int16_t i = 0; i <= rgb_info.band_top - rgb_info.band_bottom; ++i) {
        channel_write_near(RGB_ROW_HEADER, sizeof RGB_ROW_HEADER);
        for (uint16_t plane = 0; plane < 3; ++plane)
            channel_write_near(rgb_planes + plane * RGB_PLANE_BYTES + i * RGB_ROW_BYTES, RGB_ROW_BYTES);
    }
}
}  // namespace

void rgb_set_option(uint16_t number, uint16_t value) {
    // An out-of-range value is ignored and the earlier choice stays.
    if (number == 1 && value < 6) speed_code = SPEED_CODES[value];
    if (number == 2 && value < 2) page_length_index = value;
}

uint16_t rgb_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    // Overwrites the whole block, so it has to come before the fields set below.
    far_copy(FarPtr<const uint8_t>::near((const uint8_t*)&RGB_INFO_TEMPLATE),
             FarPtr<uint8_t>::near((uint8_t*)&rgb_info), sizeof rgb_info);
    rgb_info.x_max = RGB_PAGE_X_MAX;
    rgb_info.y_max = RGB_PAGE_Y_MAX[page_length_index];
    reset_band_to_page_top();
    rgb_info.work_area_size = sizeof work_buffer;
    rgb_info.work_area = FarPtr<uint8_t>::near(work_buffer).address();
    out.set(FarPtr<DriverInfo>::near(&rgb_info).address());
    clip_window = {0, 0, RGB_PAGE_X_MAX, rgb_info.y_max};
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(speed_code);
    channel_write_near(RGB_INIT, sizeof RGB_INIT);
    channel_write_near(RGB_PAGE_LENGTH_COMMANDS[page_length_index], sizeof RGB_PAGE_LENGTH_COMMANDS[0]);
    clear_planes();
    return 0;
}

uint16_t rgb_begin_band() { return 0; }

uint16_t rgb_end_band() {
    // Must run before the limits move, as they give the row count.
    send_rgb_band();
    uint16_t result = 1;
    if (rgb_info.band_bottom == 0) {
        channel_write_near(FORM_FEED, sizeof FORM_FEED);
        // Copies 0 prints one copy, not 256.
        if (rgb_info.copies != 0) --rgb_info.copies;
        // 1 asks for more bands, here the page again from its top. With copies 3 the page ends
        // return 1, 1, 0.
        result = rgb_info.copies != 0 ? 1 : 0;
        reset_band_to_page_top();
    } else {
        rgb_info.band_top = (int16_t)(rgb_info.band_top - RGB_BAND_ROWS);
        rgb_info.band_bottom = (int16_t)(rgb_info.band_bottom - RGB_BAND_ROWS);
        // The last band may be short: limits 13 and 4 become 3 and -6, and the bottom is raised to
        // 0, which also marks the page end.
        if (rgb_info.band_bottom < 0) rgb_info.band_bottom = 0;
    }
    clear_planes();
    return result;
}

uint16_t rgb_close(uint16_t abort) {
    // A normal end has already ejected its page in rgb_end_band; an aborted one has not.
    if (abort != 0) channel_write_near(FORM_FEED, sizeof FORM_FEED);
    channel_close(abort);
    return 0;
}

void rgb_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&clip_window), x_min, y_min, x_max, y_max);
}

void rgb_span(int16_t x_left, int16_t x_right, int16_t y) {
    // Rows outside the band must go here, since the offset below would fall outside the plane.
    if (y < rgb_info.band_bottom || y > rgb_info.band_top || y < clip_window.y_min || y > clip_window.y_max) return;
    ByteSpan span;
    if (!clip_byte_span(x_left, x_right, clip_window, RGB_ROW_BYTES, span)) return;  // also an empty span
    const uint8_t values[3] = {rgb_info.colour_red, rgb_info.colour_green, rgb_info.colour_blue};
    // With band_top 13, y 11 is buffer row 2, offset 158.
    const uint16_t row = (uint16_t)(rgb_info.band_top - y) * RGB_ROW_BYTES;
    for (uint16_t plane = 0; plane < 3; ++plane) {
        // The table's set bit is no light: inverted, full light sets every dot.
        const uint8_t pattern = (uint8_t)~dither_pattern(DITHER_17_RULE, values[plane], y);
        store_pattern_span(FarPtr<uint8_t>::near(rgb_planes + plane * RGB_PLANE_BYTES + row), span, pattern);
    }
}

void rgb_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip_window, rgb_info.band_bottom, rgb_info.band_top, x_left, y_low, x_right, y_high, rgb_span);
}

void rgb_begin_image(int16_t x, int16_t y, int16_t width) {
    begin_image_rows(image_state, x, y, width, rgb_info.band_top, rgb_info.band_bottom, RGB_ROW_BYTES,
                     near_offset(rgb_planes));
}

// Three calls per image row, red, green, blue; light stays light.
void rgb_image_row(FarPtr<const uint8_t> row) {
    store_image_row(data_segment(), image_state, (uint16_t)(image_state.plane * RGB_PLANE_BYTES), row, 0);
    // The target row advances after the third call, so a caller that skips a colour shifts all
    // later ones.
    if (++image_state.plane == 3) {
        image_state.plane = 0;
        next_image_row(image_state, RGB_ROW_BYTES);
    }
}
