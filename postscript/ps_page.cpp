// The module frame: options, open and close, and per page the prolog that
// defines QZdict and fits the picture box to the paper, and the page end.
#include "framework/channel.h"
#include "framework/module.h"
#include "postscript.h"
#include "ps_output.h"
#include "ps_state.h"

namespace {

struct PictureBox {
    int16_t x0, y0, x1, y1;
};

uint16_t speed_code = 12;
PictureBox picture_box;

const char* const PS_PROLOG[] = {
    "save\r\n",
    "statusdict /waittimeout get 1800 lt { statusdict /waittimeout 1800 put } if\r\n",
    "/QZdict 35 dict def\r\nQZdict begin\r\n",
    "  /l0 [] def\r\n  /l1 [6 3] def\r\n  /l2 [8 3] def\r\n  /l3 [3 3] def\r\n  /l4 [10 3] def\r\n"
    "  /l5 [8 3 3 3] def\r\n  /l6 [8 3 3 3 3 3] def\r\n  /l7 [6 3 6 3 3 3] def\r\n",
    "  /M /moveto load def\r\n  /L /lineto load def\r\n  /S /stroke load def\r\n  /SG /setgray load def\r\n"
    "  /EF /eofill load def\r\n  /CP /closepath load def\r\n  /BX { 3 index 3 index M 4 -1 roll 1 index L \r\n"
    "  1 index exch L exch L CP } bind def\r\n",
    "  /ed {exch def} def\r\n  /fitimage { /ury ed /urx ed /lly ed /llx ed\r\n  newpath clippath pathbbox\r\n"
    "  5 sub /iury ed 5 sub /iurx ed\r\n  5 add /illy ed 5 add /illx ed\r\n",
    "  iurx illx add 2 div \r\n  iury illy add 2 div translate\r\n  iurx illx sub iury illy sub \r\n"
    "  ury lly sub div exch urx llx sub div\r\n",
    "  2 copy gt {exch} if pop dup scale\r\n  urx llx add -2 div ury lly add -2 div \r\n"
    "  translate newpath } bind def\r\n",
    "end\r\nQZdict begin\r\ngsave\r\n",
    "90 rotate\r\nnewpath 0 setlinejoin 0 setlinecap 8 setmiterlimit\r\n",
};

}  // namespace

PsStateCache ps_cache;
uint8_t compound_path;

void ps_cache_reset() { ps_cache = {0, 0, 1, 0}; }

void ps_set_option(uint16_t number, uint16_t value) {
    if (number == 1 && value < 6) speed_code = SPEED_CODES[value];
}

uint16_t ps_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    out.set(FarPtr<DriverInfo>::near(&ps_info).address());
    ps_info.colour_count = 0;
    ps_info.palette = {0, 0};
    ps_info.work_area_size = PS_PROFILE.work_area_size;
    ps_info.work_area = FarPtr<uint8_t>::near(PS_PROFILE.work_area).address();
    ps_cache_reset();
    compound_path = 0;
    ps_info.x_max = PS_PROFILE.x_max;
    ps_info.y_max = PS_PROFILE.y_max;
    ps_info.resolution_scale = (uint8_t)(ps_info.x_max * 4 / 749);
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(speed_code);
    ps_info.band_top = ps_info.y_max;
    picture_box.x1 = ps_info.x_max;
    picture_box.y1 = ps_info.y_max;
    return 0;
}

// The box is fixed by each page's prolog, so a change shows from the next page.
void ps_set_clip(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const PictureBox box = {x0 < 0 ? (int16_t)0 : x0, y0 < 0 ? (int16_t)0 : y0,
                            x1 > ps_info.x_max ? ps_info.x_max : x1, y1 > ps_info.y_max ? ps_info.y_max : y1};
    // fitimage divides by the box's width and height: a flat box would stop the page.
    if (box.x1 == box.x0 || box.y1 == box.y0) return;
    picture_box = box;
}

uint16_t ps_begin_band() {
    for (const char* text : PS_PROLOG) ps_write_string(text);
    const PictureBox& b = picture_box;
    ps_printf("%d %d %d %d fitimage\r\n", b.x0, b.y0, b.x1, b.y1);
    ps_printf("newpath %d %d %d %d BX clip newpath\r\n", b.x0, b.y0, b.x1, b.y1);
    return 0;
}

uint16_t ps_end_band() {
    ps_finish_image();
    ps_finish_compound_path();
    if (ps_info.copies > 1) {
        ps_printf("/#copies %d def\r\n", ps_info.copies);
        ps_info.copies = 0;
    }
    ps_printf("showpage\r\ngrestore\r\nend\r\n");
    ps_write_string("restore\r\n");
    ps_cache_reset();
    return 0;
}

uint16_t ps_close(uint16_t abort) {
    // ETX interrupts the printer's job: rows still owed would only delay it.
    if (abort != 0) {
        ps_abandon_image();
        ps_write_string("\x03");
    } else {
        ps_finish_image();
    }
    channel_close(abort);
    return 0;
}
