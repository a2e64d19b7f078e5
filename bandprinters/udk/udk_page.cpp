/*
 * Collects a page's dots in a 15-row band buffer and sends each band to the printer as six-bit
 * text. Open publishes the info block with the limits of the top band, and the drawing calls set
 * bits between those limits. The begin call sends the page set-up when the limits stand at the top
 * of the page; the end call encodes the buffer, moves the limits down and clears the rows for the
 * next band. Resolution and page length pick their entries from the deliverable's profile, and
 * open copies the results into the info block and the dither rule.
 */
#include "bandprinters/dither_tables.h"
#include "bandprinters/masked_store.h"
#include "bandprinters/udk/sixbit_band.h"
#include "bandprinters/udk/udk.h"
#include "framework/band_test.h"
#include "framework/far_memory.h"
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 36);

uint8_t udk_band_buffer[4500];  // 15 rows of up to 300 bytes, 1 = black

namespace {
constexpr int16_t UDK_BAND_ROWS = 15;
constexpr uint16_t BAND_BYTES = sizeof udk_band_buffer;
// A full buffer of 4500 bytes encodes to at most 6000 characters, and the encoder asks for one
// byte more.
constexpr uint16_t ENCODE_BYTES = 6008;
constexpr uint16_t WORK_BYTES = 2400;

const char* const SETUP_LINES[] = {"=UDK=*\r\n", "*+X\r\n", "=UDK=*\r\n", "*+0Titan10iso-P\r\n", "*0\r\n"};

constexpr DriverInfo INFO_TEMPLATE = [] {
    DriverInfo d{};
    d.colour_model = 2;  // grey: spans read colour_red alone
    d.min_line_width = 1;
    d.row_format = 1;    // one 1-bit row per image row, 1 = light
    d.aspect_x = 1;
    d.aspect_y = 1;
    d.device_class = 2;
    d.line_width = 1;
    d.work_area_size = WORK_BYTES;
    return d;
}();

int16_t speed_code = 12;
int16_t resolution_mode = 0;
int16_t page_length_index = 0;
uint16_t row_bytes = 75;
// Between the set-up of a page and its form feed: an abort finishes such a page
// and nothing else.
bool page_in_progress = false;
DitherRule dither = DITHER_17_RULE;
// The asm label gives this variable the symbol name udk_info, the name that the macro below is
// given.
DriverInfo info asm("udk_info");
BAND_TEST_INFO(udk_info);
ClipWindow clip;
ImageRowState image;

uint8_t encode_buffer[ENCODE_BYTES];
uint8_t work_buffer[WORK_BYTES];

FarPtr<uint8_t> band() { return FarPtr<uint8_t>::near(udk_band_buffer); }
int16_t page_x_max() { return udk_profile.X_MAX[resolution_mode]; }
int16_t page_y_max() { return udk_profile.Y_MAX[page_length_index][resolution_mode]; }

void send_text(const char* text) { channel_write_near(text, far_string_length(FarPtr<const char>::near(text))); }

void select_dither() {
    // The fixed printer's own table comes first and overrides the choice by resolution.
    if (udk_profile.own_patterns) dither = UDK75_RULE;
    else if (resolution_mode >= 2) dither = DITHER_65_RULE;
    else if (resolution_mode == 1) dither = DITHER_33_RULE;
    else dither = DITHER_17_RULE;
}

// The bytes in use at this resolution, which can be fewer than the buffer holds. Fifteen rows make
// this a multiple of 3 for any row length, as the encoder requires: 75-byte rows give 1125 bytes.
uint16_t band_bytes() { return (uint16_t)(UDK_BAND_ROWS * row_bytes); }

void send_band() {
    const uint16_t len = encode_band_sixbit(band(), band_bytes(), FarPtr<uint8_t>::near(encode_buffer));
    channel_write_near(encode_buffer, len);
}
}  // namespace

void udk_set_option(uint16_t number, uint16_t value) {
    if (number == 1 && value < 6) speed_code = (int16_t)SPEED_CODES[value];
    if (number == 2 && udk_profile.resolutions > 1 && value < udk_profile.resolutions) {
        resolution_mode = (int16_t)value;
        // Has to follow the new resolution_mode, which page_x_max reads.
        row_bytes = (uint16_t)((page_x_max() + 1) / 8);
    }
    if (number == udk_profile.page_length_option && value <= 1) page_length_index = (int16_t)value;
}

uint16_t udk_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    row_bytes = (uint16_t)((page_x_max() + 1) / 8);
    // Overwrites the whole block, so the fields that depend on profile and options are filled in
    // after it.
    info = INFO_TEMPLATE;
    info.resolution_scale = udk_profile.RESOLUTION_SCALE[resolution_mode];
    info.capabilities_b[1] = udk_profile.capabilities_b1;
    info.tone_steps = udk_profile.TONE_STEPS[resolution_mode];
    info.x_max = page_x_max();
    info.y_max = page_y_max();
    info.band_top = info.y_max;
    info.band_bottom = (int16_t)(info.y_max - (UDK_BAND_ROWS - 1));
    info.work_area = FarPtr<uint8_t>::near(work_buffer).address();
    out.set(FarPtr<DriverInfo>::near(&info).address());
    channel_store_codes(open_code, write_code);
    open_channel_at_speed((uint16_t)speed_code);
    clip = {0, 0, info.x_max, info.y_max};
    select_dither();
    page_in_progress = false;
    return 0;
}

uint16_t udk_begin_band() {
    // Just the first band of a page has its top at y_max; later bands need no set-up.
    if (info.band_top != info.y_max) return 0;
    for (const char* line : SETUP_LINES) send_text(line);
    if (udk_profile.setup_extra) send_text(udk_profile.setup_extra);
    send_text(udk_profile.WINDOW_COMMANDS[page_length_index][resolution_mode]);
    far_fill(band(), 0, BAND_BYTES);
    page_in_progress = true;
    return 0;
}

uint16_t udk_end_band() {
    send_band();
    info.band_top = (int16_t)(info.band_top - UDK_BAND_ROWS);
    info.band_bottom = (int16_t)(info.band_bottom - UDK_BAND_ROWS);
    uint16_t result = 1;
    // With y_max 999 the tops run 999, 984 and so on down to 9. That last band would reach -5, so
    // its bottom is raised to 0, though fifteen rows are still sent. The next step gives -6 and
    // ends the page.
    if (info.band_top > 0) {
        if (info.band_bottom < 0) info.band_bottom = 0;
    } else {
        info.band_top = info.y_max;
        info.band_bottom = (int16_t)(info.y_max - (UDK_BAND_ROWS - 1));
        channel_write_near("\r\n\x0c", 3);
        page_in_progress = false;
        // A copies byte of 0 prints one copy rather than wrapping to 255 more.
        if (info.copies != 0) --info.copies;
        // A result of 1 asks for more bands. At a page end with copies left, the limits are back
        // at the top, so the next begin call sends the set-up again.
        result = info.copies != 0 ? 1 : 0;
    }
    far_fill(band(), 0, band_bytes());
    return result;
}

uint16_t udk_close(uint16_t abort) {
    if (abort != 0 && page_in_progress) {
        // The rest of the page goes out blank, so the printer ends it in step.
        far_fill(band(), 0, BAND_BYTES);
        // One blank band is encoded once and sent for each band still due, the current one
        // included. With 75-byte rows it is the five characters "1500?".
        const uint16_t len = encode_band_sixbit(band(), band_bytes(), FarPtr<uint8_t>::near(encode_buffer));
        for (int16_t top = info.band_top; top > 0; top = (int16_t)(top - UDK_BAND_ROWS))
            channel_write_near(encode_buffer, len);
        channel_write_near("\x0c", 1);
        page_in_progress = false;
    }
    if (udk_profile.close_line) send_text(udk_profile.close_line);
    channel_close(abort);
    return 0;
}

void udk_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&clip), x_min, y_min, x_max, y_max);
}

void udk_span(int16_t x_left, int16_t x_right, int16_t y) {
    if (y < info.band_bottom || y > info.band_top) return;
    ByteSpan span;
    if (!clip_byte_span(x_left, x_right, clip, row_bytes, span)) return;
    // The product stays within 16 bits: at most 14 rows of 300 bytes, or 4200.
    const FarPtr<uint8_t> row = band() + (uint16_t)((uint16_t)(info.band_top - y) * row_bytes);
    store_pattern_span(row, span, dither_pattern(dither, info.colour_red, y));
}

void udk_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip, info.band_bottom, info.band_top, x_left, y_low, x_right, y_high, udk_span);
}

void udk_begin_image(int16_t x, int16_t y, int16_t width) {
    begin_image_rows(image, x, y, width, info.band_top, info.band_bottom, row_bytes, near_offset(udk_band_buffer));
}

void udk_image_row(FarPtr<const uint8_t> row) {
    // The mask 0xFF inverts the row, since image rows arrive with 1 as light and the band holds 1
    // as black.
    store_image_row(data_segment(), image, 0, row, 0xFF);
    next_image_row(image, row_bytes);
}
