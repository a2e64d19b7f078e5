// The three-pass colour printers: the page is drawn band by band into cyan,
// magenta and yellow 1-bit planes, each band run-length spooled to one DOS file
// per plane, and after the last band the page is printed from the files once per
// copy, yellow first. The deliverables differ only in their paper tables and in
// the form of the vertical skip.
#pragma once
#include <stdint.h>

#include "framework/band_test.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"

struct ThreepassPapers {
    int16_t PAPER_TOP[4];  // also the vertical skip before each plane, in device dots
    int16_t PAPER_WIDTH[4];
    int16_t PAPER_BOTTOM[4];
    bool word_skip;  // the skip as one 16-bit number, else as byte commands of at most 255
};
extern const ThreepassPapers threepass_papers;  // the deliverable's own

void threepass_set_option(uint16_t number, uint16_t value);
void threepass_set_spool_directory(int16_t id, FarPtr<const char> text);
uint16_t threepass_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t threepass_begin_band();
uint16_t threepass_end_band();
uint16_t threepass_close(uint16_t abort);
void threepass_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void threepass_span(int16_t x_left, int16_t x_right, int16_t y);
void threepass_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void threepass_begin_image(int16_t x, int16_t y, int16_t width);
void threepass_image_row(FarPtr<const uint8_t> row);

inline constexpr SlotHandlers THREEPASS_SLOTS = [] {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<threepass_open>;
    h[slot::begin_band] = slot_handler<threepass_begin_band>;
    h[slot::end_band] = slot_handler<threepass_end_band>;
    h[slot::driver_close] = slot_handler<threepass_close>;
    h[slot::set_option] = slot_handler<threepass_set_option>;
    h[slot::set_string_option] = slot_handler<threepass_set_spool_directory>;
    h[slot::set_clip] = slot_handler<threepass_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<threepass_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<threepass_fill_rect>);
    h[slot::begin_image] = slot_handler<threepass_begin_image>;
    h[slot::image_row] = slot_handler<threepass_image_row>;
    return h;
}();
