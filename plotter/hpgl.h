// The pen plotter kind: HP-GL for a plotter with eight pens, plotted directly pen
// pass by pen pass, or spooled to a file that the host clips with an outside
// program before the driver replays it once per copy. The deliverable supplies
// the tables, its DriverInfo (constant fields in place) and the slot table.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"
#include "framework/slots.h"

// One line segment; also the record of the spool file.
struct __attribute__((packed)) SegmentRecord {
    int16_t x1, y1, x2, y2;
    uint8_t pen;         // driver pen 0..8; 8 is white, plotted with pen 7
    uint8_t line_style;
    uint16_t line_width;
};
static_assert(sizeof(SegmentRecord) == 12);

struct PlotArea {
    int16_t width, height, origin_x, origin_y;
};

struct PenColour {
    uint8_t hue, saturation, value;
};

// The deliverable's tables.
inline constexpr uint16_t PAPER_COUNT = 2;
inline constexpr uint16_t PEN_WIDTH_COUNT = 2;
inline constexpr uint16_t VELOCITY_COUNT = 4;
inline constexpr uint16_t PEN_COUNT = 9;
extern const PlotArea PLOT_AREAS[PAPER_COUNT];
extern const uint8_t PEN_WIDTHS[PEN_WIDTH_COUNT];
extern const char* const VELOCITY_COMMANDS[VELOCITY_COUNT + 1];  // 1..4; entry 0 unused
extern const PenColour PEN_PALETTE[PEN_COUNT];
extern DriverInfo hpgl_info;

inline constexpr uint8_t WHITE_PEN = 8;

// Settings, from set_option.
struct HpglSettings {
    uint16_t option_0;
    uint16_t speed_code;
    uint16_t paper;
    uint16_t velocity;
    uint8_t gap_tolerance;
    uint16_t outline_mode;
    uint16_t spool_mode;
};
extern HpglSettings hpgl_settings;

// What the plotter was last told.
struct PlotterState {
    int16_t pen;  // NO_POSITION when unknown
    int16_t x, y;
    uint16_t pen_down;  // 1 while a "PD" list may go on
};
extern PlotterState plotter_state;
extern ClipWindow hpgl_clip;

// Compound path: shared by both modes.
enum : uint16_t { PATH_NONE = 0, PATH_OPENED = 1, PATH_ACCUMULATING = 2 };
extern uint16_t path_state;

inline uint8_t current_pen() { return hpgl_info.colour_green; }

void plot_segment(SegmentRecord& rec);
void send_plotter_init();
void send_scaling_points();
void send_clip_window();
void send_user_scale();
void send_plot_end();
void reset_plotter_state();

// Slot handlers of both modes.
uint16_t hpgl_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code);
void hpgl_set_option(uint16_t number, uint16_t value);
void hpgl_set_spool_directory(int16_t id, FarPtr<const char> text);
void hpgl_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);

// Direct mode.
uint16_t hpgl_direct_begin_band();
uint16_t hpgl_direct_end_band();
uint16_t hpgl_direct_close(uint16_t abort);
void hpgl_direct_toggle_path();
void hpgl_direct_span(int16_t xl, int16_t xr, int16_t y);
void hpgl_direct_polyline(uint16_t n, FarPtr<const int16_t> points, uint16_t closed);
void hpgl_direct_polygon(uint16_t n, FarPtr<const int16_t> points);
void hpgl_direct_rect(int16_t xl, int16_t yl, int16_t xr, int16_t yh);

// Spool mode.
uint16_t hpgl_spool_begin_band();
uint16_t hpgl_spool_end_band();
uint16_t hpgl_spool_close(uint16_t abort);
void hpgl_spool_toggle_path();
void hpgl_spool_span(int16_t xl, int16_t xr, int16_t y);
void hpgl_spool_polyline(uint16_t n, FarPtr<const int16_t> points, uint16_t closed);
void hpgl_spool_polygon(uint16_t n, FarPtr<const int16_t> points);
void hpgl_spool_rect(int16_t xl, int16_t yl, int16_t xr, int16_t yh);

// The slots hpgl_open points at the chosen mode's handlers; the module's initial
// table holds the spool set.
inline constexpr uint16_t MODE_SLOTS[] = {slot::begin_band, slot::end_band,  slot::driver_close, slot::toggle_path,
                                          slot::draw_span,  slot::draw_polyline, slot::fill_polygon, slot::fill_rect};
inline constexpr void put_mode_handlers(SlotHandlers& h, bool spool) {
    if (spool) {
        h[slot::begin_band] = slot_handler<hpgl_spool_begin_band>;
        h[slot::end_band] = slot_handler<hpgl_spool_end_band>;
        h[slot::driver_close] = slot_handler<hpgl_spool_close>;
        h[slot::toggle_path] = slot_handler<hpgl_spool_toggle_path>;
        h[slot::draw_span] = slot_handler<hpgl_spool_span>;
        h[slot::draw_polyline] = slot_handler<hpgl_spool_polyline>;
        h[slot::fill_polygon] = slot_handler<hpgl_spool_polygon>;
        h[slot::fill_rect] = slot_handler<hpgl_spool_rect>;
    } else {
        h[slot::begin_band] = slot_handler<hpgl_direct_begin_band>;
        h[slot::end_band] = slot_handler<hpgl_direct_end_band>;
        h[slot::driver_close] = slot_handler<hpgl_direct_close>;
        h[slot::toggle_path] = slot_handler<hpgl_direct_toggle_path>;
        h[slot::draw_span] = slot_handler<hpgl_direct_span>;
        h[slot::draw_polyline] = slot_handler<hpgl_direct_polyline>;
        h[slot::fill_polygon] = slot_handler<hpgl_direct_polygon>;
        h[slot::fill_rect] = slot_handler<hpgl_direct_rect>;
    }
}
