// Exposure tables and the page exposure: per colour, from the brightest used
// level down, every pixel at least that bright is drawn white on the mode 6
// screen and the camera exposes for the time down to the next used level, so each
// pixel gets the time of its own level in total.
#include "framework/far_memory.h"
#include "framework/interrupts.h"
#include "framework/timer.h"
#include "field_runs.h"
#include "screenfilm.h"

int16_t exposure_table[FILM_COLOURS][FILM_LEVELS];
uint8_t level_lut[FILM_COLOURS][FILM_LEVELS];

namespace {
constexpr uint16_t SCREEN_SEGMENT = 0xB800;
constexpr uint16_t SCREEN_BYTES = 16384;
constexpr uint8_t GRAPHICS_MODE = 6;  // 640 x 200, two colours
constexpr uint16_t FINISH_WAIT_TICKS = 12;

uint8_t saved_video_mode;

void video(uint16_t ax) {
    interrupt_regs.ax = ax;
    interrupt_10();
}

void enter_screen_mode() {
    video(0x0F00);
    saved_video_mode = (uint8_t)interrupt_regs.ax;
    video(GRAPHICS_MODE);
}

void restore_screen_mode() { video(saved_video_mode); }

void clear_screen() { far_fill(FarPtr<uint8_t>{0, SCREEN_SEGMENT}, 0, SCREEN_BYTES); }

// The highest marked level below `above` (0 when none: level 0 ends the search).
uint8_t next_used_level(uint16_t colour, uint16_t above) {
    for (uint16_t l = (uint16_t)(above - 1); l >= 1; --l)
        if (used_levels[colour][l]) return (uint8_t)l;
    return 0;
}

uint16_t camera_start() {
    return camera_command(FILM_HANDLING[film_type].command_set == 1 ? 'S' : 'D', -1);
}

// One pass of one colour: every used level's step from the brightest down, the
// screen showing every pixel at least that bright at each step.
uint16_t expose_levels(uint16_t colour, uint16_t pass) {
    clear_screen();
    uint8_t level = next_used_level(colour, FILM_LEVELS);
    if (level == 0) return 0;
    int16_t t_cur = exposure_table[colour][level];
    if (index_field(colour, pass, FILM_HANDLING[film_type].flip) != 0) return 1;
    for (;;) {
        if (light_field_down_to(level) != 0) return 1;
        const uint8_t below = next_used_level(colour, level);
        const int16_t t_next = exposure_table[colour][below];
        const uint16_t r = camera_command('E', (int16_t)(t_cur - t_next));
        if (r != 0) return r;
        if (t_next == 0) return 0;
        level = below;
        t_cur = t_next;
    }
}

uint16_t expose_colours() {
    const uint16_t passes = four_hundred_rows() ? 2 : 1;
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) {
        uint16_t r = camera_command('M', (int16_t)(c + 1));
        if (r != 0) return r;
        for (uint16_t pass = 0; pass < passes; ++pass) {
            if (passes == 2 && (r = camera_command(pass == 0 ? 'I' : 'J', -1)) != 0) return r;
            if ((r = expose_levels(c, pass)) != 0) return r;
        }
    }
    return 0;
}
}  // namespace

void build_exposure_tables() {
    const FilmCurve& curve = FILM_TYPES[film_type];
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) {
        int16_t prev = -1;
        for (int16_t s = 0; s < EXPOSURE_POINTS - 1; ++s) {
            const int16_t from = curve.points[s][c], to = curve.points[s + 1][c];
            for (int16_t k = 0; k < 17; ++k) {
                const int16_t l = (int16_t)(17 * s + k);
                const int16_t t = (int16_t)(from + (int16_t)((int16_t)((to - from) * k) + 8) / 17);
                exposure_table[c][l] = t;
                if (t != prev) {
                    level_lut[c][l] = (uint8_t)l;
                    prev = t;
                } else {
                    level_lut[c][l] = level_lut[c][l - 1];
                }
            }
        }
        const int16_t top = curve.points[EXPOSURE_POINTS - 1][c];
        exposure_table[c][255] = top;
        level_lut[c][255] = top == exposure_table[c][254] ? level_lut[c][254] : 255;
    }
}

uint16_t camera_finish() {
    if (FILM_HANDLING[film_type].command_set != 1) return 0;
    const uint16_t r = camera_command('T', -1);
    wait_ticks(FINISH_WAIT_TICKS, 0);
    return r;
}

uint16_t expose_page() {
    uint16_t r = camera_start();
    if (r != 0) {
        status = r;
        return r;
    }
    enter_screen_mode();
    r = expose_colours();
    // Run after the last colour and after any failure alike.
    const uint16_t end = camera_command('M', 5);
    clear_screen();
    restore_screen_mode();
    const uint16_t finish = camera_finish();
    const uint16_t result = r != 0 ? r : end != 0 ? end : finish;
    status = result;
    return result;
}
