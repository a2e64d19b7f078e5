// Exposure tables and the page exposure: per colour, from the brightest used
// level down, every pixel at least that bright is drawn white on the mode 6
// screen and the camera exposes for the time down to the next used level, so each
// pixel gets the time of its own level in total.
#include "framework/far_memory.h"
#include "framework/interrupts.h"
#include "framework/timer.h"
#include "screenfilm.h"

int16_t exposure_table[FILM_COLOURS][FILM_LEVELS];
uint8_t level_lut[FILM_COLOURS][FILM_LEVELS];

namespace {
constexpr uint16_t SCREEN_SEGMENT = 0xB800;
constexpr uint16_t SCREEN_BYTES = 16384;
constexpr uint16_t SCREEN_LINES = 200;
constexpr uint16_t LINE_BYTES = 80;
constexpr uint16_t ODD_LINES_OFFSET = 0x2000;
constexpr uint8_t GRAPHICS_MODE = 6;  // 640 x 200, two colours
constexpr uint16_t FINISH_WAIT_TICKS = 12;

uint8_t saved_video_mode;
SpoolRowReader reader;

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

FarPtr<uint8_t> screen_line(uint16_t y) {
    const uint16_t offset = (uint16_t)((y / 2) * LINE_BYTES + (y & 1 ? ODD_LINES_OFFSET : 0));
    return {offset, SCREEN_SEGMENT};
}

// Sets the bits of pixels start..end - 1 of the line.
void light_pixels(FarPtr<uint8_t> line, uint16_t start, uint16_t end) {
    const uint16_t first = start / 8, last = (uint16_t)((end - 1) / 8);
    const uint8_t head = (uint8_t)(0xFF >> (start % 8));
    const uint8_t tail = (uint8_t)(0xFF << (7 - (end - 1) % 8));
    if (first == last) {
        line.set(first, (uint8_t)(line.get(first) | (head & tail)));
        return;
    }
    line.set(first, (uint8_t)(line.get(first) | head));
    if (last - first > 1) far_fill(line + (uint16_t)(first + 1), 0xFF, (uint16_t)(last - first - 1));
    line.set(last, (uint8_t)(line.get(last) | tail));
}

// Lights every pixel of the record whose level is at least `level`; runs at or
// above it are merged and lit at once. A record whose runs reach past column 639
// (a garbled file) is cut there.
void row_to_screen_bits(FarPtr<const uint8_t> pairs, uint16_t pair_bytes, FarPtr<uint8_t> line, uint8_t level) {
    uint16_t x = 0;
    int16_t lit_from = -1;
    for (uint16_t i = 0; i + 1 < pair_bytes && x < FILM_ROW_PIXELS; i = (uint16_t)(i + 2)) {
        const uint16_t run = (uint16_t)(pairs.get(i) + 1);
        const uint8_t value = pairs.get((uint16_t)(i + 1));
        if (value >= level) {
            if (lit_from < 0) lit_from = (int16_t)x;
        } else if (lit_from >= 0) {
            light_pixels(line, (uint16_t)lit_from, x);
            lit_from = -1;
        }
        x = (uint16_t)(x + run);
        if (x > FILM_ROW_PIXELS) x = FILM_ROW_PIXELS;
    }
    if (lit_from >= 0) light_pixels(line, (uint16_t)lit_from, x);
}

void rewind_plane_file(uint16_t colour) {
    reader.handle = (uint16_t)plane_handles[colour];
    reader.buffer = near_far(band_planes);
    reader.capacity = sizeof band_planes;
    reader.status = &status;
    reader.failure_status = STATUS_PLANE_FILE;
    rewind_spool_rows(reader);
}

// Draws one colour's pixels of at least `level` over the 200 screen lines: with
// 400 page rows every other record, pass and flip choosing which.
uint16_t draw_plane_field(uint16_t colour, uint8_t level, uint16_t pass, uint16_t flip) {
    const bool interlaced = four_hundred_rows();
    rewind_plane_file(colour);
    if (interlaced && pass != flip && !next_spool_row(reader)) return 1;
    for (int16_t k = SCREEN_LINES - 1; k >= 0; --k) {
        if (!next_spool_row(reader)) return 1;
        const uint16_t y = flip ? (uint16_t)k : (uint16_t)(SCREEN_LINES - 1 - k);
        row_to_screen_bits(spool_row_pairs(reader), spool_row_pair_bytes(reader), screen_line(y), level);
        if (interlaced && k != 0 && !next_spool_row(reader)) return 1;
    }
    return 0;
}

// The highest marked level below `above` (0 when none: level 0 ends the search).
uint8_t next_used_level(uint16_t colour, uint16_t above) {
    for (uint16_t l = (uint16_t)(above - 1); l >= 1; --l)
        if (used_levels[colour][l]) return (uint8_t)l;
    return 0;
}

uint16_t camera_start() {
    return camera_command(FILM_HANDLING[film_type].command_set == 1 ? 'S' : 'D', -1);
}

// One pass of one colour: every used level's step from the brightest down.
uint16_t expose_levels(uint16_t colour, uint16_t pass) {
    clear_screen();
    uint8_t level = next_used_level(colour, FILM_LEVELS);
    if (level == 0) return 0;
    int16_t t_cur = exposure_table[colour][level];
    for (;;) {
        if (draw_plane_field(colour, level, pass, FILM_HANDLING[film_type].flip) != 0) return 1;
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
