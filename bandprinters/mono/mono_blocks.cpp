/*
 * Renders a black-and-white page in bands and sends them as numbered bitmap blocks, each covering
 * several bands. The first band of a block is preceded by a header that fixes the block's size,
 * and the last one is followed by the print command, so the number of bitmap bytes between must
 * match exactly. block_bands, block_number and copies_sent carry this framing from one band end to
 * the next and let the close finish a job stopped midway. Spans and image rows write into
 * band_buffer, which is sent and cleared at every band end. Options take effect through settings,
 * which the open copies into mono_info.
 */
#include "bandprinters/mono/mono_blocks.h"

#include "bandprinters/masked_store.h"
#include "bandprinters/mono/mono_halftone.h"
#include "framework/band_test.h"
#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/module.h"
#include "framework/shared_handlers.h"

DriverInfo mono_info;
BAND_TEST_INFO(mono_info);

namespace {
struct MonoSettings {
    uint16_t speed_code, resolution_mode, paper_index, dither_method, option5;
    int16_t page_x_max, page_y_max;
    uint16_t band_row_bytes;
};
// Agrees with what recompute_geometry yields for these limits, (599 + 1) >> 3 = 75, since an open
// without any option set uses it as it stands.
MonoSettings settings = {12, 0, 0, 0, 0, 599, 749, 75};

// Block framing and copies across the bands of a page.
uint16_t block_bands;   // bands of the open block already sent; 0 = no block open
uint16_t block_number;  // the next block within the page
uint16_t copies_sent;   // 1 once this page's copies command went out

// Rows are packed at band_row_bytes, not at the maximum, so a narrower page uses only the front of
// the buffer.
uint8_t band_buffer[MONO_BAND_ROWS * MONO_MAX_ROW_BYTES];
uint8_t work_area[2400];
ClipWindow clip_window FAR_SEGMENT_1;
ImageRowState image_state;

const uint8_t RESET[] = {0x1B, '@'};
// These commands hold 0 bytes, so they are arrays sent by their size and not strings.
const uint8_t SETUP_1[] = {0x1B, 'o', 0};
const uint8_t SETUP_2[] = {0x1B, '}', 0};
const uint8_t SETUP_3[] = {0x1B, 'q', 0, 1};
const uint8_t SETUP_4[] = {0x1B, '$', 0, 0};
const uint8_t FORM_FEED[] = {0x0C};

FarPtr<ClipWindow> clip() { return {near_offset(&clip_window), far_segment_1()}; }
uint16_t band_bytes() { return (uint16_t)(MONO_BAND_ROWS * settings.band_row_bytes); }
void send_band() { channel_write_near(band_buffer, band_bytes()); }
void clear_band() { far_fill(FarPtr<uint8_t>::near(band_buffer), 0, band_bytes()); }

void recompute_geometry() {
    MonoSettings& s = settings;
    s.page_x_max = MONO_WIDTHS[s.paper_index][s.resolution_mode];
    s.page_y_max = MONO_HEIGHTS[s.paper_index][s.resolution_mode];
    // Rounds down to whole bytes; dots past the last whole byte have no place in the buffer.
    s.band_row_bytes = (uint16_t)((s.page_x_max + 1) >> 3);
}

void reset_band_to_page_top() {
    mono_info.band_top = settings.page_y_max;
    // Row 0 of the buffer is the highest y of the band, and y falls as the buffer address rises.
    mono_info.band_bottom = (int16_t)(settings.page_y_max - (MONO_BAND_ROWS - 1));
}

void send_block_command(uint8_t code, const uint8_t* tail, uint16_t tail_bytes) {
    // Room for four tail bytes after the four fixed ones. The block number is sent as a single
    // byte.
    uint8_t command[8] = {0x1B, 'v', code, (uint8_t)block_number};
    for (uint16_t i = 0; i < tail_bytes; ++i) command[4 + i] = tail[i];
    channel_write_near(command, (uint16_t)(4 + tail_bytes));
}

void send_block_start() {
    send_block_command(0x00, nullptr, 0);
    const uint16_t w = (uint16_t)(settings.page_x_max + 1);
    // The height covers all bands of the block, which commits the driver to sending that many
    // before any other command.
    const uint16_t h = (uint16_t)(MONO_BAND_ROWS * BANDS_PER_BLOCK[settings.resolution_mode]);
    // Low byte first: a width of 600 goes out as 0x58, 0x02.
    const uint8_t size[4] = {(uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8)};
    send_block_command(0x01, size, 4);
}

void send_block_print() {
    const uint8_t s = BLOCK_SCALE[settings.resolution_mode];
    const uint8_t scale[2] = {s, s};
    send_block_command(0x0E, scale, 2);
}

// Stores one pattern word's dots under its 16-dot mask (dot 0 = bit 7 of the
// first byte); a byte the mask leaves alone is not touched, so a row of 75 bytes
// never reaches into the next row.
void store_word(uint8_t* at, uint16_t pattern, uint16_t dot_mask) {
    // The mask has dot 0 in its top bit, while the pattern word has its first byte in the low
    // half; the halves therefore pair crosswise.
    const uint8_t first = (uint8_t)(dot_mask >> 8), second = (uint8_t)dot_mask;
    if (first) at[0] = (uint8_t)((at[0] & ~first) | ((uint8_t)pattern & first));
    if (second) at[1] = (uint8_t)((at[1] & ~second) | ((uint8_t)(pattern >> 8) & second));
}

}  // namespace

void mono_set_option(uint16_t number, uint16_t value) {
    switch (number) {
        case 1:
            if (value < 6) settings.speed_code = SPEED_CODES[value];
            break;
        case 2:
            if (value < 3) {
                settings.resolution_mode = value;
                // Page limits and row bytes come from both the paper and the resolution, so either
                // option has to derive them anew.
                recompute_geometry();
            }
            break;
        case 3:
            if (value < 3) {
                settings.paper_index = value;
                recompute_geometry();
            }
            break;
        case 4:
            // Values out of range are ignored here as in the other options, and the earlier
            // setting stays.
            if (value < 2) settings.dither_method = value;
            break;
        case 5:
            if (value < 2) settings.option5 = value;  // kept; no output depends on it
            break;
        default: break;
    }
}

uint16_t mono_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    const uint16_t mode = settings.resolution_mode;
    far_copy(FarPtr<const uint8_t>::near((const uint8_t*)&MONO_INFO_TEMPLATE),
             FarPtr<uint8_t>::near((uint8_t*)&mono_info), sizeof mono_info);
    // Everything from here on overrides the template and has to come after the copy.
    mono_info.resolution_scale = MONO_RESOLUTION_SCALE[mode];
    mono_info.tone_steps = MONO_TONE_STEPS[mode];
    mono_info.x_max = settings.page_x_max;
    mono_info.y_max = settings.page_y_max;
    reset_band_to_page_top();
    mono_info.line_width = 1;
    mono_info.work_area_size = sizeof work_area;
    mono_info.work_area = FarPtr<uint8_t>::near(work_area).address();
    out.set(FarPtr<DriverInfo>::near(&mono_info).address());
    // The codes are stored before the channel is opened, and the channel is opened before the
    // first command is written.
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(settings.speed_code);

    channel_write_near(RESET, sizeof RESET);
    channel_write_near(SETUP_1, sizeof SETUP_1);
    channel_write_near(SETUP_2, sizeof SETUP_2);
    channel_write_near(SETUP_3, sizeof SETUP_3);
    channel_write_near(MONO_PAPER_COMMANDS[settings.paper_index], sizeof MONO_PAPER_COMMANDS[0]);
    channel_write_near(SETUP_4, sizeof SETUP_4);

    // A job after an aborted one starts framing afresh.
    block_bands = 0;
    block_number = 0;
    copies_sent = 0;
    clear_band();
    clip().set({0, 0, settings.page_x_max, settings.page_y_max});
    select_pattern_set(mode);
    return 0;
}

uint16_t mono_begin_band() {
    // Once per page, ahead of the first block header; a command inside an open block would be
    // taken for bitmap data.
    if (copies_sent == 0) {
        // Copies 0 would ask the printer for none: one copy, as elsewhere.
        const uint8_t copies = mono_info.copies != 0 ? mono_info.copies : 1;
        const uint8_t command[] = {0x1B, 'm', copies};
        channel_write_near(command, sizeof command);
        copies_sent = 1;
    }
    return 0;
}

uint16_t mono_end_band() {
    // Zero means the previous block was completed or the page is new, so this band needs a header
    // in front of it.
    if (block_bands == 0) send_block_start();
    // The full band goes out even where the page's last band is shorter, because the block's
    // declared height counts whole bands.
    send_band();
    // Counted after the sending, so block_bands equals the bands the printer has received of the
    // open block.
    if (++block_bands == BANDS_PER_BLOCK[settings.resolution_mode]) {
        send_block_print();
        block_bands = 0;
        ++block_number;
    }
    uint16_t result = 1;
    mono_info.band_top = (int16_t)(mono_info.band_top - MONO_BAND_ROWS);
    mono_info.band_bottom = (int16_t)(mono_info.band_bottom - MONO_BAND_ROWS);
    if (mono_info.band_top > 0) {
        // Keeps drawing to y 0 and above in a last band that would reach below the page.
        if (mono_info.band_bottom < 0) mono_info.band_bottom = 0;
    } else {
        channel_write_near(FORM_FEED, sizeof FORM_FEED);
        result = 0;  // the printer makes the copies
        // The next page sends its copies command and numbers its blocks from 0 again.
        copies_sent = 0;
        block_bands = 0;
        block_number = 0;
        reset_band_to_page_top();
    }
    // Comes after the sending and before any new drawing, as spans and images store only their own
    // dots.
    clear_band();
    return result;
}

uint16_t mono_close(uint16_t abort) {
    if (abort != 0) {
        // Only an open block needs its remaining bands; outside a block raw bitmap
        // bytes would be read as commands.
        if (block_bands > 0)
            for (; block_bands < BANDS_PER_BLOCK[settings.resolution_mode]; ++block_bands) send_band();
        block_bands = 0;
        channel_write_near(RESET, sizeof RESET);
        // Still 1 only if a page was begun and not ended, so an abort between pages ejects no
        // extra sheet.
        if (copies_sent == 1) channel_write_near(FORM_FEED, sizeof FORM_FEED);
        copies_sent = 0;
    }
    channel_close(abort);
    return 0;
}

void mono_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(clip(), x_min, y_min, x_max, y_max);
}

void mono_span(int16_t x_left, int16_t x_right, int16_t y) {
    const ClipWindow c = clip().get();
    if (x_right < x_left || y < mono_info.band_bottom || y > mono_info.band_top) return;
    // Tested before the limits are cut, so a span wholly beside the window is left out.
    if (x_right < c.x_min || x_left > c.x_max) return;
    if (x_left < c.x_min) x_left = c.x_min;
    if (x_right > c.x_max) x_right = c.x_max;
    // Nothing beyond the band row, whatever clip window the host set.
    const int16_t row_last = (int16_t)(settings.band_row_bytes * 8 - 1);
    if (x_left < 0) x_left = 0;
    if (x_right > row_last) x_right = row_last;
    if (x_right < x_left) return;

    const bool random = settings.dither_method == 1;
    // The red component alone serves as the grey value.
    const uint8_t grey = mono_info.colour_red;
    const uint16_t k = MONO_LEVELS.black_dots[grey];
    // For y equal to band_top this is the buffer's first row.
    uint8_t* row = band_buffer + (uint16_t)(mono_info.band_top - y) * settings.band_row_bytes;
    const uint16_t first_word = (uint16_t)x_left >> 4, last_word = (uint16_t)x_right >> 4;
    const uint16_t first_dots = (uint16_t)(0xFFFF >> (x_left & 15));
    // Dot 599 has x & 15 = 7, which gives 0xFF00: the last word of a 75-byte row touches byte 74
    // only.
    const uint16_t last_dots = (uint16_t)~(0xFFFF >> ((x_right & 15) + 1));
    const uint16_t first_pattern = random ? random_pattern_word(k) : ordered_pattern_word(grey, y);
    if (first_word == last_word) {
        // Both masks apply to one word: dots 3 to 9 give 0x1FFF & 0xFFC0 = 0x1FC0.
        store_word(row + 2 * first_word, first_pattern, first_dots & last_dots);
        return;
    }
    store_word(row + 2 * first_word, first_pattern, first_dots);
    // The words between are whole: a fresh draw each in random mode, then one
    // more for the last word; with none between, the last takes the first's.
    const uint16_t between = (uint16_t)(last_word - first_word - 1);
    uint8_t* middle = row + 2 * (first_word + 1);
    uint16_t pattern = first_pattern;
    if (random) {
        random_pattern_words(k, (uint16_t*)(void*)middle, between);
        if (between != 0) pattern = random_pattern_word(k);
    } else {
        // The ordered pattern depends on grey and y only, so one word serves the whole row.
        far_fill_words(FarPtr<uint8_t>::near(middle), pattern, between);
    }
    store_word(row + 2 * last_word, pattern, last_dots);
}

void mono_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip().get(), mono_info.band_bottom, mono_info.band_top, x_left, y_low, x_right, y_high,
                       mono_span);
}

void mono_begin_image(int16_t x, int16_t y, int16_t width) {
    // The position is worked out against the present band limits and row size and kept in
    // image_state for the rows that follow.
    begin_image_rows(image_state, x, y, width, mono_info.band_top, mono_info.band_bottom, settings.band_row_bytes,
                     near_offset(band_buffer));
}

void mono_image_row(FarPtr<const uint8_t> row) {
    // The host's 1 is light; a buffer 1 is black.
    store_image_row(data_segment(), image_state, 0, row, 0xFF);
    // Runs whether or not the row was stored, so that rows outside the band still count.
    next_image_row(image_state, settings.band_row_bytes);
}
