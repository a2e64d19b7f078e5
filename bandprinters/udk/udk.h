// The star-command page printer: every page starts with text set-up lines and a
// graphics window command; the page's dots follow band by band as six-bit text
// (see sixbit_band.h), and "\r\n\f" ends the page. Grey is dithered with the
// ordered tables. The deliverables differ in their resolutions, their window
// commands, one more set-up command and a line at close: all in UdkProfile.
#pragma once
#include <stdint.h>

#include "framework/band_test.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"

struct UdkProfile {
    uint16_t resolutions;         // 3, or 1 for a printer fixed at the lowest
    uint16_t page_length_option;  // the option number of the page length
    int16_t X_MAX[3];
    uint8_t RESOLUTION_SCALE[3];
    uint8_t TONE_STEPS[3];
    int16_t Y_MAX[2][3];  // by page length, then resolution
    const char* WINDOW_COMMANDS[2][3];
    const char* setup_extra;  // sent after the five set-up lines; null for none
    const char* close_line;   // sent at every close; null for none
    uint8_t capabilities_b1;
    bool own_patterns;  // the fixed printer's own pattern table (grey / 16, no rounding)
};
extern const UdkProfile udk_profile;  // the deliverable's own

void udk_set_option(uint16_t number, uint16_t value);
uint16_t udk_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t udk_begin_band();
uint16_t udk_end_band();
uint16_t udk_close(uint16_t abort);
void udk_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void udk_span(int16_t x_left, int16_t x_right, int16_t y);
void udk_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void udk_begin_image(int16_t x, int16_t y, int16_t width);
void udk_image_row(FarPtr<const uint8_t> row);

inline constexpr SlotHandlers UDK_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<udk_open>;
    h[slot::begin_band] = slot_handler<udk_begin_band>;
    h[slot::end_band] = slot_handler<udk_end_band>;
    h[slot::driver_close] = slot_handler<udk_close>;
    h[slot::set_option] = slot_handler<udk_set_option>;
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<udk_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<udk_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<udk_fill_rect>);
    h[slot::begin_image] = slot_handler<udk_begin_image>;
    h[slot::image_row] = slot_handler<udk_image_row>;
    return h;
}();
