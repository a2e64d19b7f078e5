// The large CMYK row printer: three page layouts (a width and a height entry
// each), a shorter page option, 24-row bands sent as six groups of four head
// rows, a form feed at the page end.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"

struct CmykWidth {
    int16_t page_x_max;
    const char* digits;  // bytes of a sent row, as the row command says them
};
struct CmykHeight {
    int16_t page_y_max;
    const char* length_command;
};
struct CmykLayout {
    uint8_t width, height;  // entries of CMYK_WIDTHS and CMYK_HEIGHTS
};

// The deliverable's tables.
extern const CmykWidth CMYK_WIDTHS[2];
extern const CmykHeight CMYK_HEIGHTS[3];
extern const CmykLayout CMYK_LAYOUTS[3];
extern const char* const CMYK_D_COMMANDS[4];
extern const DriverInfo CMYK_INFO_TEMPLATE;

void cmyk_set_option(uint16_t number, uint16_t value);
uint16_t cmyk_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t cmyk_end_band();
uint16_t cmyk_close(uint16_t abort);
