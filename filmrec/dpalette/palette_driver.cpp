#include "palette_driver.h"

#include "filmrec/raster_core.h"
#include "lpt_port.h"
#include "palette_commands.h"
#include "palette_config.h"

namespace {
uint16_t lpt_number;
uint16_t band_lines;
int16_t status;
uint16_t line_number;  // rows sent in this pass: the LE row number of the next row
uint8_t notice_state;  // 0 none, 1 raised by the recorder, 2 reported by begin_band
// Stays 1 until a reset has gone through, so a failed first open tries the reset again; later
// opens just check for a device error.
uint16_t first_open = 1;
uint8_t packed_row[PACKED_ROW_BYTES];

// The recorder asks IS again after a notice until it clears bit 1; it may not.
constexpr uint16_t NOTICE_QUERY_LIMIT = 64;
const char OUT_OF_FILM[] = "out of film";
const char SEND_ESC_ERROR[] = "send esc err";

DriverInfo& info() { return dpalette_info; }

const char* dpalette_reset() {
    if (first_open == 1) {
        if (flush_command_parser() == LPT_NOT_READY) return SEND_ESC_ERROR;
        if (const char* e = send_reset_command()) return e;
        first_open = 0;
    } else if (const char* e = check_device_error()) {
        return e;
    }
    send_io_query();  // the reply is read in full and not used
    return nullptr;
}

// The send functions return null or an error text, and the first text stops the remaining steps.
// Nothing is returned: the outcome goes into status, which begin_band reads straight afterwards.
void dpalette_page_setup() {
    line_number = 0;
    const PaletteConfig& c = palette_config;
    const uint16_t width = (uint16_t)info().x_max;
    const char* e = send_fn_command((uint8_t)film_number);
    if (!e) e = send_se_command();
    if (!e) e = send_hr_command(width);
    if (!e) e = send_ll_command(width);
    if (!e) e = send_ho_command(0);
    if (!e) e = send_vr_command((uint16_t)info().y_max);
    if (!e) e = send_vo_command(vertical_offset);
    for (uint8_t i = 0; i < 3 && !e; ++i) e = send_lu_command(i, c.lu_values[i]);
    for (uint8_t i = 0; i < 3 && !e; ++i) e = send_cb_command(i, c.cb_values[i]);
    for (uint8_t i = 0; i < 3 && !e; ++i) e = send_et_command(i, c.et_values[i]);
    if (!e) e = send_ld_command(c.ld_value);
    if (!e) e = send_ca_command((uint8_t)film_number, &c.ca_values[3 * (uint8_t)film_number]);
    if (!e) return;
    // The comparison skips the first byte of the error text. A text that then reads "out of film"
    // in either case gives status 5, and other errors give 3.
    status = far_string_compare_nocase(FarPtr<const char>::near(e + 1), FarPtr<const char>::near(OUT_OF_FILM)) == 0
                 ? 5
                 : 3;
}

// Sends the band's rows, but never more than the y_max rows a pass announces.
uint16_t dpalette_send_band() {
    const uint16_t start_line = line_number;
    auto fail = [&] {
        line_number = start_line;
        status = 3;
        return (uint16_t)0;
    };
    if (line_number == 0 && send_ec_command((uint8_t)colour_pass)) return fail();
    const uint16_t width = (uint16_t)info().x_max, blank = blank_band_bytes(band_lines);
    for (uint16_t r = 0; r < band_lines && line_number < (uint16_t)info().y_max; ++r) {
        const uint16_t n = pack_line(band_buffer + r * width, width, blank_row_bytes(blank, r), packed_row);
        if (send_line_header(n, line_number)) return fail();
        if (lpt_send(FarPtr<const uint8_t>::near(packed_row), n, true, DP_SEND_TIMEOUT_TICKS) < 0) return fail();
        ++line_number;
    }
    status = 0;
    if (blank != band_lines * width) clear_band_buffer();  // a blank band is clear already
    return 1;
}

// Bit value 4 in the reply raises a notice; the recorder is then asked again until bit value 2 is
// clear or no reply comes. With the first query that makes at most 64, so a bit that stays set
// cannot hang the driver.
void query_exposure_status() {
    const char* reply = send_is_query();
    if (!reply || !(reply[0] & 4)) return;
    notice_state = 1;
    for (uint16_t asked = 1; asked < NOTICE_QUERY_LIMIT; ++asked) {
        reply = send_is_query();
        if (!reply || !(reply[0] & 2)) return;
    }
}
}  // namespace

void dpalette_set_option(uint16_t number, uint16_t value) {
    if (number == 0) {
        // The option counts ports from 0 and lpt_number from 1, so value 0 selects number 1.
        lpt_number = (uint16_t)(value + 1);
    } else if (number == 1 && value <= 3) {
        info().x_max = DP_RESOLUTIONS[value].width;
        info().y_max = DP_RESOLUTIONS[value].y_max;
        band_lines = DP_RESOLUTIONS[value].band_lines;
    }
}

void dpalette_set_string_option(int16_t id, FarPtr<const char> text) {
    if (id == 0) set_config_directory(text);
}

uint16_t dpalette_open(FarPtr<FarAddress> out, uint16_t, uint16_t) {
    DriverInfo& d = info();
    raster_publish(d, out);
    line_number = 0;
    notice_state = 0;  // a notice of an abandoned job must not start this one
    raster_open(d, d.x_max, d.y_max);
    // Without a width (no option 1) or a port nothing may reach the recorder.
    if (d.x_max <= 0 || band_lines == 0 || select_lpt_port(lpt_number) != 0) {
        // A zero base tells dpalette_close that there is no port to send the abort command to.
        lpt_base = 0;
        return (uint16_t)(status = 1);
    }
    if (dpalette_reset()) return (uint16_t)(status = 1);
    int16_t width = d.x_max, y_max = d.y_max;
    if (dpalette_load_config(width, band_lines, y_max, status)) return (uint16_t)status;
    d.x_max = width;
    d.y_max = y_max;
    // The load may have lowered the width and has set the height, so the raster core is opened
    // again with the final size before band_lines places the first band.
    raster_open(d, width, y_max);
    raster_band_at_top(d, band_lines);
    const char* film = send_if_query((uint8_t)film_number);
    if (!film || film[2] != '*') return (uint16_t)(status = 1);
    status = 0;
    return 0;
}

// A pending notice comes before drawing: it returns 8 and moves the state to 2, so that the
// matching end_band sends no rows, clears the notice and answers 1 or 0 by the copies left.
uint16_t dpalette_begin_band() {
    if (notice_state != 0) {
        notice_state = 2;
        return FILM_NOTICE_RESULT;
    }
    if (raster_setup_due()) {
        clear_band_buffer();
        dpalette_page_setup();
    }
    return status != 0 ? 1 : 0;
}

uint16_t dpalette_end_band() {
    DriverInfo& d = info();
    if (status == 4) return 0;
    if (notice_state == 2) {
        notice_state = 0;
        return d.copies != 0 ? 1 : 0;
    }
    if (!dpalette_send_band()) return (uint16_t)status;
    const BandEnd end = raster_end_band(d, band_lines);
    // A zero count makes the next band announce its colour pass with the EC command.
    if (end != BandEnd::next_band) line_number = 0;
    if (end != BandEnd::exposure_done) return 1;
    send_te_command();
    query_exposure_status();
    // A raised notice asks for one more band call even after the last copy; without it begin_band
    // would have no chance to report the notice.
    return d.copies != 0 || notice_state != 0 ? 1 : 0;
}

// An earlier error outranks abort and is returned. An abort of a job without error returns 0 but
// leaves status 4, on which end_band sends nothing.
uint16_t dpalette_close(uint16_t abort) {
    if (status > 0) {
        if (lpt_base != 0) send_ab_command();
        return (uint16_t)status;
    }
    if (abort != 0) {
        if (lpt_base != 0) send_ab_command();
        status = 4;
    }
    return 0;
}

int16_t far_string_compare_nocase(FarPtr<const char> a, FarPtr<const char> b) {
    for (uint16_t i = 0;; ++i) {
        const uint8_t x = (uint8_t)a.get(i);
        const uint8_t y = (uint8_t)b.get(i);
        // The result is the raw byte difference wrapped to signed 8 bits, so 0xFF against 0x01
        // gives -2; the caller here tests it just for zero.
        const int16_t difference = (int8_t)(uint8_t)(x - y);
        if (x == 0) return difference;
        if (x == y) continue;
        if (y == 0) return difference;
        const uint8_t fy = (uint8_t)(y | 0x20);
        // The letter check matters because setting bit 0x20 alone would also make '@' equal to
        // '`'.
        if (fy >= 'a' && fy <= 'z' && (uint8_t)(x | 0x20) == fy) continue;
        return difference;
    }
}
