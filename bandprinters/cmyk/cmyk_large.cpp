/*
 * Turns the options into a page size, sends the printer's setup and closing commands, and drives
 * the output of each band over the shared plane code. Options 1 and 2 rewrite cmyk_page, and the
 * open copies that into the driver info, so options belong before the open. Drawing fills the
 * planes between band ends; a band end sends them, moves the band and empties them, and returns 1
 * while more rendering is wanted and 0 when the last copy is done.
 */
#include "bandprinters/cmyk/cmyk_large.h"

#include "bandprinters/cmyk/cmyk_planes.h"
#include "framework/channel.h"

namespace {
constexpr int16_t SHORT_PAGE_ROWS = 216;
constexpr uint16_t GROUPS = 6, HEAD_ROWS = 4;

struct LargeSettings {
    uint16_t layout, short_page, d_index, mode5_on;
};
LargeSettings settings;

void derive_page() {
    const CmykLayout& l = CMYK_LAYOUTS[settings.layout];
    cmyk_page.page_x_max = CMYK_WIDTHS[l.width].page_x_max;
    cmyk_page.line_bytes = (uint16_t)((cmyk_page.page_x_max + 1) >> 3);
    cmyk_page.digits = CMYK_WIDTHS[l.width].digits;
    // The short page loses nine whole 24-row bands: 2159 becomes 1943.
    cmyk_page.page_y_max = (int16_t)(CMYK_HEIGHTS[l.height].page_y_max - SHORT_PAGE_ROWS * (int16_t)settings.short_page);
}
}  // namespace

CmykPage cmyk_page = {1727, 2159, 216, "216"};

void cmyk_set_option(uint16_t number, uint16_t value) {
    switch (number) {
        case 1:
            if (value > 1) return;
            settings.short_page = value;
            break;
        case 2:
            if (value > 2) return;
            settings.layout = value;
            break;
        case 3:
            if (value < 4) settings.d_index = value;
            return;
        case 4: settings.mode5_on = value != 0; return;
        default: return;
    }
    derive_page();
}

uint16_t cmyk_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    cmyk_open_channel(out, open_code, write_code, CMYK_INFO_TEMPLATE);
    // The literal is split because c is a hex digit and would be read into the escape before it.
    cmyk_send_text("\x1b" "c");
    cmyk_send_text("\x1b#)1");
    cmyk_send_text("\x1b#$1");
    cmyk_send_text("\x9b<10l");
    cmyk_send_text(settings.mode5_on ? "\x9b<5h" : "\x9b<5l");
    cmyk_send_text("\x1bW11");
    cmyk_send_text(CMYK_D_COMMANDS[settings.d_index]);
    cmyk_send_text(CMYK_HEIGHTS[CMYK_LAYOUTS[settings.layout].height].length_command);
    cmyk_reset_drawing();
    return 0;
}

uint16_t cmyk_end_band() {
    cmyk_find_blank_planes();
    for (uint16_t g = 0; g < GROUPS; ++g) {
        // Group 2, magenta, r = 3 is plane row 11 under row code '4' + 3 = '7'.
        for (uint8_t plane : CMYK_SEND_ORDER)
            for (uint16_t r = 0; r < HEAD_ROWS && !cmyk_plane_blank(plane); ++r)
                cmyk_send_row(cmyk_plane_row(plane, (uint16_t)(HEAD_ROWS * g + r)), cmyk_page.line_bytes,
                              (uint8_t)(CMYK_ROW_CODE_BASE[plane] + r));
        // Sent for a group without ink as well, so that later groups keep their place.
        cmyk_send_text("\x1b" "A");
    }
    cmyk_send_text("\x1b#*0");
    uint16_t result = 1;
    if (!cmyk_next_band()) {
        cmyk_send_text("\x0c");
        // The band is at the page top again by now, so 1 has the same page rendered for the next
        // copy.
        result = cmyk_count_copy() ? 1 : 0;
    }
    cmyk_clear_inked_planes();
    cmyk_restart_image_rows();
    // A row left incomplete in this band must not set dots in the next.
    cmyk_refill_staging();
    return result;
}

uint16_t cmyk_close(uint16_t abort) {
    if (abort != 0) cmyk_send_text("\x18\x0c");
    cmyk_send_text("\x1b" "c");
    channel_close(abort);
    return 0;
}
