// The filmrec module's slots: options, open with its probe, the page set-up
// before every copy, three colour passes sent as CountedRun rows, the end of
// each exposure with the recorder reset, close.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "port_ops.h"

struct FilmrecPort {
    uint16_t base;
    const PortOps* ops;
};
struct FilmrecResolution {
    int16_t width;
    uint16_t band_lines;
};
struct FilmrecMode {
    uint16_t width, height;
};
// The module's own tables.
extern const FilmrecPort FILMREC_PORTS[5];
extern const FilmrecResolution FILMREC_RESOLUTIONS[4];
extern const FilmrecMode FILMREC_MODES[2];
extern DriverInfo filmrec_info;

void filmrec_set_option(uint16_t number, uint16_t value);
void filmrec_set_string_option(int16_t id, FarPtr<const char> text);
uint16_t filmrec_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
uint16_t filmrec_begin_band();
uint16_t filmrec_end_band();
uint16_t filmrec_close(uint16_t abort);
