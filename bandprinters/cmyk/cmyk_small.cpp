/*
 * Runs a CMYK printer with 12-row bands at one of two resolutions over the shared plane code. The
 * options pick table entries that set the page, and the open then copies it into the driver info.
 * At full resolution a band end sends its plane rows as they are, four to a head position; at half
 * resolution it doubles each row's width in expansion_line and uses two head positions for the
 * same four rows. The paper advance goes out for blank positions too, so the print keeps its
 * height.
 */
#include "bandprinters/cmyk/cmyk_small.h"

#include "bandprinters/cmyk/cmyk_planes.h"
#include "framework/channel.h"

namespace {
constexpr uint16_t GROUPS = 3, HEAD_ROWS = 4;
constexpr uint16_t CMYK_PAGE_FEED_ADVANCES = 29;

struct SmallSettings {
    uint16_t full_resolution, height_set, width_set;
};
SmallSettings settings;

// Takes two bytes for each plane byte, so a half-resolution row may have at most 63 bytes.
uint8_t expansion_line[126];

void derive_page() {
    cmyk_page.page_x_max = SMALL_WIDTHS[settings.width_set][settings.full_resolution];
    cmyk_page.page_y_max = SMALL_HEIGHTS[settings.height_set][settings.full_resolution];
    cmyk_page.line_bytes = (uint16_t)((cmyk_page.page_x_max + 1) >> 3);
    // The digits depend on the width set alone because half-resolution rows are doubled before
    // sending: 54 bytes go out as 108.
    cmyk_page.digits = SMALL_ROW_DIGITS[settings.width_set];
}

// Dot i of a nibble's four goes to dot 2i of a byte; the odd dots stay 0.
constexpr uint8_t widened(uint8_t nibble) {
    uint8_t out = 0;
    // Nibble 1011 has dots 0, 2 and 3, which go to dots 0, 4 and 6: 0x8A.
    for (int i = 0; i < 4; ++i)
        if (nibble & (8 >> i)) out = (uint8_t)(out | (0x80 >> (2 * i)));
    return out;
}
constexpr uint8_t WIDENED_NIBBLES[16] = {widened(0),  widened(1),  widened(2),  widened(3), widened(4),  widened(5),
                                         widened(6),  widened(7),  widened(8),  widened(9), widened(10), widened(11),
                                         widened(12), widened(13), widened(14), widened(15)};

// One half-resolution plane row, twice as wide, on head row code.
void send_widened_row(const uint8_t* row, uint8_t code) {
    for (uint16_t i = 0; i < cmyk_page.line_bytes; ++i) {
        // The high nibble holds the left four dots, so it fills the earlier byte.
        expansion_line[2 * i] = WIDENED_NIBBLES[row[i] >> 4];
        expansion_line[2 * i + 1] = WIDENED_NIBBLES[row[i] & 15];
    }
    cmyk_send_row(expansion_line, (uint16_t)(2 * cmyk_page.line_bytes), code);
}
}  // namespace

CmykPage cmyk_page = {431, 599, 54, "108"};

void cmyk_small_set_option(uint16_t number, uint16_t value) {
    // One test serves all three options, as each value is an index into a table of two.
    if (value > 1) return;
    switch (number) {
        case 1: settings.full_resolution = value; break;
        case 2: settings.height_set = value; break;
        case 3: settings.width_set = value; break;
        default: return;
    }
    derive_page();
}

uint16_t cmyk_small_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    cmyk_open_channel(out, open_code, write_code, SMALL_INFO_TEMPLATE);
    // Set after the common open, whose template copy would overwrite it.
    cmyk_info.resolution_scale = SMALL_RESOLUTION_SCALE[settings.full_resolution];
    cmyk_send_text("\x1b" "4");
    cmyk_send_text("\x1b#$1");
    cmyk_send_text("\x1bW10");
    cmyk_send_text("\x1bL11");
    cmyk_reset_drawing();
    return 0;
}

uint16_t cmyk_small_end_band() {
    cmyk_find_blank_planes();
    for (uint16_t g = 0; g < GROUPS; ++g) {
        const uint16_t top = (uint16_t)(HEAD_ROWS * g);
        if (settings.full_resolution) {
            for (uint8_t plane : CMYK_SEND_ORDER)
                for (uint16_t r = 0; r < HEAD_ROWS && !cmyk_plane_blank(plane); ++r)
                    cmyk_send_row(cmyk_plane_row(plane, (uint16_t)(top + r)), cmyk_page.line_bytes,
                                  (uint8_t)(CMYK_ROW_CODE_BASE[plane] + r));
            cmyk_send_text("\x1b" "A");
            continue;
        }
        // Two band rows per head position, on head rows 0 and 2.
        for (uint16_t half = 0; half < 2; ++half) {
            // Group 1, half 1, r = 1 is band row 4 + 2 + 1 = 7, sent on head row 2; black has row
            // code '0' + 2 = '2' there.
            for (uint8_t plane : CMYK_SEND_ORDER)
                for (uint16_t r = 0; r < 2 && !cmyk_plane_blank(plane); ++r)
                    send_widened_row(cmyk_plane_row(plane, (uint16_t)(top + 2 * half + r)),
                                     (uint8_t)(CMYK_ROW_CODE_BASE[plane] + 2 * r));
            // Comes twice per group here, six times a band against three at full resolution.
            cmyk_send_text("\x1b" "A");
        }
    }
    uint16_t result = 1;
    if (!cmyk_next_band()) {
        // The page end is made of the same advances the bands use; a form feed goes out only on an
        // abort.
        for (uint16_t i = 0; i < CMYK_PAGE_FEED_ADVANCES; ++i) cmyk_send_text("\x1b" "A");
        result = cmyk_count_copy() ? 1 : 0;
    }
    cmyk_refill_staging();
    cmyk_clear_inked_planes();
    // An image continuing into the next band goes on at that band's top row.
    cmyk_restart_image_rows();
    return result;
}

uint16_t cmyk_small_close(uint16_t abort) {
    if (abort != 0) {
        cmyk_send_text("\x1b" "A");
        cmyk_send_text("\x18\x0c");
    }
    cmyk_send_text("\x1b" "4");
    channel_close(abort);
    return 0;
}
