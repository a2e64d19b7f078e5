// What both plotting modes share: options, open, the fixed commands and the
// segment plotter with the plotter's pen and position state.
#include "framework/channel.h"
#include "framework/module.h"
#include "hpgl.h"
#include "send_command.h"
#include "spool.h"

HpglSettings hpgl_settings;
PlotterState plotter_state = {NO_POSITION, NO_POSITION, NO_POSITION, 0};
ClipWindow hpgl_clip;
uint16_t path_state;
char spool_directory[SPOOL_PATH_BYTES];

// Values outside the tables are ignored: the previous setting stays.
void hpgl_set_option(uint16_t number, uint16_t value) {
    HpglSettings& s = hpgl_settings;
    switch (number) {
    case 0: s.option_0 = value; break;
    case 1:
        if (value < sizeof SPEED_CODES / sizeof SPEED_CODES[0]) s.speed_code = SPEED_CODES[value];
        break;
    case 2:
        if (value < PAPER_COUNT) s.paper = value;
        break;
    case 3:
        if (value <= VELOCITY_COUNT) s.velocity = value;
        break;
    case 4:
        if (value < PEN_WIDTH_COUNT) {
            s.gap_tolerance = PEN_WIDTHS[value];
            hpgl_info.min_line_width = PEN_WIDTHS[value];
        }
        break;
    case 5: s.outline_mode = value; break;
    case 6: s.spool_mode = value; break;
    default: break;
    }
}

void hpgl_set_spool_directory(int16_t id, FarPtr<const char> text) {
    set_spool_directory(id, text, FarPtr<char>::near(spool_directory), SPOOL_PATH_BYTES);
}

void hpgl_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&hpgl_clip), x_min, y_min, x_max, y_max);
}

namespace {
struct ModeBytes {
    uint8_t caps_02, caps_06, caps_07, caps_19;
};
// By mode: spool outline off, spool outline on, direct outline off, direct outline on.
constexpr ModeBytes MODE_BYTES[4] = {{3, 1, 0, 8}, {5, 2, 1, 8}, {1, 0, 0, 2}, {5, 2, 1, 10}};
}  // namespace

uint16_t hpgl_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    const HpglSettings& s = hpgl_settings;
    const bool spool = s.spool_mode != 0;
    // An earlier job that was never closed leaves no spool file behind.
    if (spool_file.handle != 0 || spool_file.on_disk) release_spool_file();
    SlotHandlers handlers{};
    put_mode_handlers(handlers, spool);
    for (uint16_t number : MODE_SLOTS) set_slot(number, handlers[number]);

    DriverInfo& d = hpgl_info;
    const ModeBytes& m = MODE_BYTES[(spool ? 0 : 2) + (s.outline_mode != 0 ? 1 : 0)];
    d.capabilities[1] = m.caps_02;
    d.capabilities_5[1] = m.caps_06;
    d.capabilities_5[2] = m.caps_07;
    d.capabilities_b[0] = m.caps_19;
    d.device_class = 3;
    d.colour_model = 3;
    d.palette = FarPtr<const PenColour>::near(PEN_PALETTE).address();
    d.capabilities_b[1] = 9;
    d.colour_count = PEN_COUNT;
    const PlotArea& area = PLOT_AREAS[s.paper];
    d.x_max = area.width;
    d.y_max = area.height;
    d.band_top = area.height;
    d.band_bottom = 0;
    d.work_area_size = 0;
    d.work_area = {0, 0};

    out.set(FarPtr<DriverInfo>::near(&d).address());
    channel_store_codes(open_code, write_code);
    channel_params.channel_ticks = 36;
    open_channel_at_speed(s.speed_code);
    if (!spool) send_plotter_init();
    d.colour_red = 0;
    d.colour_green = 0;
    return 0;
}

void reset_plotter_state() { plotter_state = {NO_POSITION, NO_POSITION, NO_POSITION, 0}; }

void send_plotter_init() {
    send_command("INSPPU;");
    // No ";" follows: the next command's letters end it.
    if (hpgl_settings.velocity != 0) send_command(VELOCITY_COMMANDS[hpgl_settings.velocity]);
    reset_plotter_state();
}

void send_scaling_points() {
    const PlotArea& a = PLOT_AREAS[hpgl_settings.paper];
    send_command("IP%d,%d,%d,%d;", a.origin_x, a.origin_y, (uint16_t)(a.origin_x + a.width),
                 (uint16_t)(a.origin_y + a.height));
}

// "SC" alone turns scaling off, so the input window is in plotter units.
void send_clip_window() {
    const PlotArea& a = PLOT_AREAS[hpgl_settings.paper];
    const ClipWindow& c = hpgl_clip;
    send_command("SCIW%d,%d,%d,%d;", (uint16_t)(a.origin_x + c.x_min), (uint16_t)(a.origin_y + c.y_min),
                 (uint16_t)(a.origin_x + c.x_max), (uint16_t)(a.origin_y + c.y_max));
}

// One user unit is one plotter unit, from P1 at the plot area's origin.
void send_user_scale() {
    const PlotArea& a = PLOT_AREAS[hpgl_settings.paper];
    send_command("SC%d,%d,%d,%d;", 0, a.width, 0, a.height);
}

void send_plot_end() {
    send_command("PUSPIN;");
    reset_plotter_state();
}

namespace {
// |a - b| in 16 bits with wrap-around, as an unsigned value.
uint16_t distance16(int16_t a, int16_t b) {
    const int16_t d = (int16_t)(a - b);
    return (uint16_t)(d < 0 ? (int16_t)-d : d);
}

void pen_down_to(int16_t x, int16_t y) {
    PlotterState& p = plotter_state;
    if (p.pen_down == 1) {
        send_command(",%d,%d", x, y);
    } else {
        send_command("PD%d,%d", x, y);
        p.pen_down = 1;
    }
}
}  // namespace

void plot_segment(SegmentRecord& rec) {
    PlotterState& p = plotter_state;
    if (rec.pen == WHITE_PEN) rec.pen = 7;
    if (rec.pen != p.pen) {
        send_command("PUSP%dPU;", (uint16_t)(rec.pen + 1));
        p.pen = rec.pen;
        p.pen_down = 0;
        p.x = p.y = NO_POSITION;
    }
    const uint16_t d1 = (uint16_t)(distance16(rec.x1, p.x) + distance16(rec.y1, p.y));
    const uint16_t d2 = (uint16_t)(distance16(rec.x2, p.x) + distance16(rec.y2, p.y));
    const bool first_nearer = (int16_t)d1 < (int16_t)d2;
    const int16_t sx = first_nearer ? rec.x1 : rec.x2, sy = first_nearer ? rec.y1 : rec.y2;
    const int16_t ex = first_nearer ? rec.x2 : rec.x1, ey = first_nearer ? rec.y2 : rec.y1;
    if (sx != p.x || sy != p.y) {
        // From an unknown position the pen never goes down across the gap.
        const bool known = p.x != NO_POSITION && p.y != NO_POSITION;
        const uint8_t tolerance = hpgl_settings.gap_tolerance;
        if (known && distance16(sx, p.x) <= tolerance && distance16(sy, p.y) <= tolerance) {
            pen_down_to(sx, sy);
        } else {
            send_command("PU%d,%d", sx, sy);
            p.pen_down = 0;
        }
        p.x = sx;
        p.y = sy;
    }
    pen_down_to(ex, ey);
    p.x = ex;
    p.y = ey;
}
