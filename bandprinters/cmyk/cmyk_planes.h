// What the two CMYK row printers share: four ink planes of one band, spans
// halftoned with full black replacement, RGB image rows staged plane by plane
// and converted into inks, and the row command. The deliverables differ in
// stride, band height, options and page end (each has its own file).
#pragma once
#include <stdint.h>

#include "framework/band_test.h"
#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"

// Planes in buffer order; a 1 bit is a dot of ink.
enum CmykPlane : uint8_t { PLANE_YELLOW = 0, PLANE_CYAN = 1, PLANE_MAGENTA = 2, PLANE_BLACK = 3 };

// The deliverable's buffers and strides.
struct CmykProfile {
    uint16_t stride;     // bytes of a plane row and of a staging line
    uint16_t band_rows;  // rows of a plane
    uint8_t* planes;     // four planes of band_rows x stride bytes, in CmykPlane order
    uint8_t* staging;    // three lines of stride bytes: red, green, blue light
    uint8_t* work_area;
    uint16_t work_area_size;
};
extern const CmykProfile CMYK_PROFILE;

// The page as the options made it.
struct CmykPage {
    int16_t page_x_max, page_y_max;
    uint16_t line_bytes;  // bytes of a plane row that are tested and sent
    const char* digits;   // the row command's three digits
};
extern CmykPage cmyk_page;
extern DriverInfo cmyk_info;

// The open's common part: DriverInfo from the template with the page and band,
// the out-pointer, and the channel (its line word carries no speed).
void cmyk_open_channel(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code, const DriverInfo& tmpl);
// Staging lines white, planes clear, no row staged, the clip window the page.
void cmyk_reset_drawing();
void cmyk_clear_planes();
void cmyk_refill_staging();
// A band's output starts by finding the planes without a dot anywhere (one scan
// each): their rows are not looked at one by one, and they need no clearing.
void cmyk_find_blank_planes();
bool cmyk_plane_blank(uint8_t plane);
// The band's end: the planes that were not blank cleared.
void cmyk_clear_inked_planes();
// After a band: the next band's first image row goes to its top row.
void cmyk_restart_image_rows();

// Moves the band down; false when the page is done (the band is then at the
// page top again).
bool cmyk_next_band();
// The page's copies count after a page: true while more renderings remain.
bool cmyk_count_copy();

uint8_t* cmyk_plane_row(uint8_t plane, uint16_t row);
// Sends the row command and the bytes unless they are all 0.
void cmyk_send_row(const uint8_t* bytes, uint16_t count, uint8_t row_code);
void cmyk_send_text(const char* text);
inline constexpr uint8_t CMYK_ROW_CODE_BASE[4] = {'8', '<', '4', '0'};  // by CmykPlane
// Output order of the inks in every group: magenta, yellow, cyan, black.
inline constexpr uint8_t CMYK_SEND_ORDER[4] = {PLANE_MAGENTA, PLANE_YELLOW, PLANE_CYAN, PLANE_BLACK};

uint16_t cmyk_begin_band();
void cmyk_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
void cmyk_span(int16_t x_left, int16_t x_right, int16_t y);
void cmyk_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high);
void begin_staged_row(int16_t x, int16_t y, int16_t width);
void combine_image_row(FarPtr<const uint8_t> row);

// The slots of a CMYK row printer: the shared drawing and image routines, and
// the deliverable's own open, band end, close and options.
template <auto Open, auto EndBand, auto Close, auto SetOption> constexpr SlotHandlers cmyk_slot_handlers() {
    SlotHandlers h{};
    h[slot::driver_open] = slot_handler<Open>;
    h[slot::begin_band] = slot_handler<cmyk_begin_band>;
    h[slot::end_band] = slot_handler<EndBand>;
    h[slot::driver_close] = slot_handler<Close>;
    h[slot::set_option] = slot_handler<SetOption>;
    h[slot::set_string_option] = slot_handler<empty_routine>;
    h[slot::set_clip] = slot_handler<cmyk_set_clip>;
    h[slot::draw_span] = band_tested_span(slot_handler<cmyk_span>);
    h[slot::fill_rect] = band_tested_rect(slot_handler<cmyk_fill_rect>);
    h[slot::begin_image] = slot_handler<begin_staged_row>;
    h[slot::image_row] = slot_handler<combine_image_row>;
    return h;
}
