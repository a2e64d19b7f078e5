#include "portrec_driver.h"

#include "filmrec/raster_core.h"

namespace {
constexpr uint16_t TEXT_BYTES = 80;

// Kept in this order; nothing reads the text.
struct FilmrecDeviceRecord {
    uint16_t port_base;
    int16_t width;
    int16_t height;
    uint16_t recorder_mode;
    uint16_t mode_height;
    uint16_t mode_width;
    char text[TEXT_BYTES];
};
FilmrecDeviceRecord device;

int16_t status;
uint16_t lines_sent;  // rows sent in this pass; 0: the next band is the pass's first
uint16_t band_lines;
bool recorder_reached;  // the open got as far as its probe

enum : uint8_t {
    OP_SETUP = 0x05,
    OP_EXPOSURE_END = 0x06,
    OP_PASS = 0x08,
    OP_PASS_HEIGHT = 0x0B,
    OP_ORIGIN_X = 0x10,
    OP_ORIGIN_Y = 0x11,
    OP_MODE_WIDTH = 0x12,
    OP_MODE_HEIGHT = 0x13,
    OP_WIDTH = 0x14,
    OP_HEIGHT = 0x15,
};

DriverInfo& info() { return filmrec_info; }

void set_mode(uint16_t mode) {
    device.recorder_mode = mode;
    device.mode_width = FILMREC_MODES[mode].width;
    device.mode_height = FILMREC_MODES[mode].height;
}

// The first negative result skips the remaining commands and lands in status, which begin_band
// then reports as 1. A handshake result of 1 does not stop the setup.
void filmrec_page_setup() {
    lines_sent = 0;
    const uint16_t base = device.port_base;
    int16_t r = send_mode_block(base, (uint8_t)device.recorder_mode, 0);
    if (r >= 0) r = send_opcode(OP_SETUP, base);
    if (r >= 0) r = send_opcode_word(OP_ORIGIN_X, 0, base);
    if (r >= 0) r = send_opcode_word(OP_ORIGIN_Y, 0, base);
    if (r >= 0) r = send_opcode_word(OP_MODE_WIDTH, device.mode_width, base);
    if (r >= 0) r = send_opcode_word(OP_MODE_HEIGHT, device.mode_height, base);
    if (r >= 0) r = send_opcode_word(OP_WIDTH, (uint16_t)device.width, base);
    if (r >= 0) r = send_opcode_word(OP_HEIGHT, (uint16_t)info().y_max, base);
    if (r < 0) status = r;
}

// Sends the band's rows, but never more than the y_max rows a pass announces;
// a band that fails leaves the row count as it was. The band is cleared after
// it was sent unless it was blank.
uint16_t filmrec_send_band() {
    const uint16_t base = device.port_base, start_lines = lines_sent;
    auto fail = [&] {
        lines_sent = start_lines;
        status = 5;
        return (uint16_t)0;
    };
    if (lines_sent == 0 && (send_opcode_word(OP_PASS, colour_pass, base) < 0 ||
                            send_opcode_word(OP_PASS_HEIGHT, (uint16_t)info().y_max, base) < 0))
        return fail();
    const uint16_t width = (uint16_t)device.width, blank = blank_band_bytes(band_lines);
    for (uint16_t r = 0; r < band_lines && lines_sent < (uint16_t)info().y_max; ++r) {
        if (port_ops.write_rle_line(band_buffer + r * width, width, blank_row_bytes(blank, r), base) < 0)
            return fail();
        ++lines_sent;
    }
    status = 0;
    if (blank != band_lines * width) clear_band_buffer();
    return 1;
}
}  // namespace

void filmrec_set_option(uint16_t number, uint16_t value) {
    if (number == 0 && value <= 4) {
        device.port_base = FILMREC_PORTS[value].base;
        // Base and operations change together, so a parallel base is not driven by the UART
        // routines; a value above 4 keeps the earlier choice.
        port_ops = *FILMREC_PORTS[value].ops;
    } else if (number == 1) {
        if (value <= 3) {
            device.width = FILMREC_RESOLUTIONS[value].width;
            band_lines = FILMREC_RESOLUTIONS[value].band_lines;
            info().x_max = device.width;
        }
        // Option 1 sets the mode as well, even for a value above 3 that leaves the size alone. To
        // have its own say, option 2 must come after option 1.
        set_mode(value == 0 ? 0 : 1);
    } else if (number == 2) {
        set_mode(value == 0 ? 0 : 1);
    }
}

void filmrec_set_string_option(int16_t id, FarPtr<const char> text) {
    if (id != 0) return;
    // Cut to the field: nothing reads it.
    uint16_t i = 0;
    for (; i < TEXT_BYTES - 1 && text.get(i) != 0; ++i) device.text[i] = text.get(i);
    device.text[i] = 0;
}

uint16_t filmrec_open(FarPtr<FarAddress> out, uint16_t, uint16_t) {
    DriverInfo& d = info();
    raster_publish(d, out);
    lines_sent = 0;
    // Without a port or a width (options 0 and 1) nothing may reach a port.
    recorder_reached = false;
    if (device.port_base == 0 || device.width <= 0) return (uint16_t)(status = 1);
    recorder_reached = true;
    set_handshake_increment(FR_PROBE_ALLOWANCE_SECONDS);
    const int16_t r = port_ops.wait_ready(device.port_base);
    if (r < 0) return (uint16_t)(status = 1);
    if (r == 1) return (uint16_t)(status = 2);
    set_handshake_increment(FR_ALLOWANCE_SECONDS);
    const int16_t y_max = (int16_t)((int32_t)device.width * 1000 / 1500);
    device.height = y_max;
    d.x_max = device.width;
    d.y_max = y_max;
    raster_open(d, device.width, y_max);
    raster_band_at_top(d, band_lines);
    status = 0;
    return 0;
}

uint16_t filmrec_begin_band() {
    if (raster_setup_due()) filmrec_page_setup();
    return status != 0 ? 1 : 0;
}

uint16_t filmrec_end_band() {
    DriverInfo& d = info();
    if (!filmrec_send_band()) return (uint16_t)status;
    const BandEnd end = raster_end_band(d, band_lines);
    if (end != BandEnd::next_band) lines_sent = 0;
    if (end != BandEnd::exposure_done) return 1;
    send_opcode(OP_EXPOSURE_END, device.port_base);
    if (send_reset_sequence(device.port_base) < 0) status = 1;
    return d.copies != 0 ? 1 : 0;
}

// Also after a failed open: one that stopped before its probe (no port or no
// width) left no recorder to reset.
uint16_t filmrec_close(uint16_t abort) {
    if (status > 0) {
        if (recorder_reached) send_reset_sequence(device.port_base);
        return (uint16_t)status;
    }
    if (abort != 0) {
        if (recorder_reached) send_reset_sequence(device.port_base);
        status = 4;
    }
    return 0;
}
