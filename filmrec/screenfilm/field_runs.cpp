#include "field_runs.h"

#include "framework/far_memory.h"
#include "screenfilm.h"

namespace {
constexpr uint16_t SCREEN_SEGMENT = 0xB800;
constexpr uint16_t SCREEN_LINES = 200;
constexpr uint16_t LINE_BYTES = 80;
constexpr uint16_t ODD_LINES_OFFSET = 0x2000;

// Pixels x0 .. x1 - 1 of screen line y, all of one level, in four bytes: the
// columns in the low 10 bits of each word, the line's low 6 bits above x0 and
// its high 2 bits above x1.
struct LitRun {
    uint16_t x0_low_line, x1_high_line;
    static LitRun of(uint16_t y, uint16_t x0, uint16_t x1) {
        return {(uint16_t)(x0 | (y & 0x3F) << 10), (uint16_t)(x1 | (y >> 6) << 10)};
    }
    uint16_t x0() const { return x0_low_line & 0x3FF; }
    uint16_t x1() const { return x1_high_line & 0x3FF; }
    uint16_t y() const { return (uint16_t)(x0_low_line >> 10 | (x1_high_line >> 10) << 6); }
};
// The window: runs window_start .. window_start + INDEX_RUNS - 1 of the field,
// numbered by level from the brightest down and in file order within a level.
constexpr uint16_t INDEX_RUNS = 4096;
LitRun window[INDEX_RUNS];
uint32_t window_start, window_end;

uint16_t field_colour, field_pass, field_flip;
uint32_t runs_above[FILM_LEVELS];  // runs of the levels above each level: where its runs start
uint32_t level_runs[FILM_LEVELS];
uint32_t lit;                       // runs 0 .. lit - 1 are on the screen
SpoolRowReader reader;

FarPtr<uint8_t> screen_line(uint16_t y) {
    return {(uint16_t)((y / 2) * LINE_BYTES + (y & 1 ? ODD_LINES_OFFSET : 0)), SCREEN_SEGMENT};
}

// Sets the bits of pixels start..end - 1 of the line.
void light_pixels(FarPtr<uint8_t> line, uint16_t start, uint16_t end) {
    const uint16_t first = start / 8, last = (uint16_t)((end - 1) / 8);
    const uint8_t head = (uint8_t)(0xFF >> (start % 8));
    const uint8_t tail = (uint8_t)(0xFF << (7 - (end - 1) % 8));
    FsRef<uint8_t>* bytes = line.fs();
    if (first == last) {
        bytes[first] |= (uint8_t)(head & tail);
        return;
    }
    bytes[first] |= head;
    bytes[last] |= tail;
    if (last - first > 1) far_fill(line + (uint16_t)(first + 1), 0xFF, (uint16_t)(last - first - 1));
}

// Calls visit (screen line, x0, x1, level) for every run of a level above 0 in
// the records the field shows, in file order, equal neighbours merged: with 400
// page rows every other record, pass and flip choosing which; record i shown on
// screen line i, or 199 - i with flip. A record whose runs reach past column
// 639 (a garbled file) is cut there. 1 when a record was not available.
template <class Visit> uint16_t replay_field(Visit visit) {
    const bool interlaced = four_hundred_rows();
    reader.handle = (uint16_t)plane_handles[field_colour];
    reader.buffer = near_far(band_planes);
    reader.capacity = sizeof band_planes;
    reader.status = &status;
    reader.failure_status = 5;
    rewind_spool_rows(reader);
    if (interlaced && field_pass != field_flip && !next_spool_row(reader)) return 1;
    for (int16_t k = SCREEN_LINES - 1; k >= 0; --k) {
        if (!next_spool_row(reader)) return 1;
        const uint16_t line = field_flip ? (uint16_t)k : (uint16_t)(SCREEN_LINES - 1 - k);
        // The reader's buffer is band_planes, in the module's own data.
        const uint8_t* pairs = band_planes + (reader.current + 2);
        const uint16_t pair_bytes = spool_row_pair_bytes(reader);
        uint16_t x = 0, from = 0;
        uint8_t level = 0;
        for (uint16_t i = 0; i + 1 < pair_bytes && x < FILM_ROW_PIXELS; i = (uint16_t)(i + 2)) {
            const uint8_t value = pairs[i + 1];
            if (value != level) {
                if (level != 0) visit(line, from, x, level);
                level = value;
                from = x;
            }
            x = (uint16_t)(x + pairs[i] + 1);
            if (x > FILM_ROW_PIXELS) x = FILM_ROW_PIXELS;
        }
        if (level != 0) visit(line, from, x, level);
        if (interlaced && k != 0 && !next_spool_row(reader)) return 1;
    }
    return 0;
}

// The level whose runs include run n of the field (runs of higher levels come first).
uint8_t level_of_run(uint32_t n) {
    uint16_t l = 0;
    while (l < FILM_LEVELS - 1 && runs_above[l] > n) ++l;
    while (l > 0 && runs_above[l] + level_runs[l] <= n) --l;
    return (uint8_t)l;
}

// Collects the field's runs from run `start` on into the window. The window
// holds the runs of a few adjacent levels; runs of other levels are passed over
// at the cost of a comparison.
uint16_t fill_window(uint32_t start) {
    static uint32_t seen[FILM_LEVELS];
    const uint32_t stop = start + INDEX_RUNS;
    const uint8_t highest = level_of_run(start);
    const uint8_t lowest = level_of_run(stop - 1 < runs_above[0] ? stop - 1 : runs_above[0] - 1);
    for (uint16_t l = lowest; l <= highest; ++l) seen[l] = runs_above[l];
    window_start = start;
    window_end = start;
    return replay_field([&](uint16_t line, uint16_t x0, uint16_t x1, uint8_t level) {
        if (level > highest || level < lowest) return;
        const uint32_t at = seen[level]++;
        if (at < start || at >= stop) return;
        window[at - start] = LitRun::of(line, x0, x1);
        if (at >= window_end) window_end = at + 1;
    });
}
}  // namespace

uint16_t index_field(uint16_t colour, uint16_t pass, uint16_t flip) {
    field_colour = colour;
    field_pass = pass;
    field_flip = flip;
    for (uint16_t l = 0; l < FILM_LEVELS; ++l) level_runs[l] = 0;
    const uint16_t r = replay_field([](uint16_t, uint16_t, uint16_t, uint8_t level) { ++level_runs[level]; });
    uint32_t above = 0;
    for (int16_t l = FILM_LEVELS - 1; l >= 0; --l) {
        runs_above[l] = above;
        above += level_runs[l];
    }
    lit = 0;
    window_start = window_end = 0;
    return r;
}

uint16_t light_field_down_to(uint8_t level) {
    const uint32_t upto = runs_above[level] + level_runs[level];
    while (lit < upto) {
        if ((lit < window_start || lit >= window_end) && fill_window(lit) != 0) return 1;
        const uint32_t end = upto < window_end ? upto : window_end;
        for (; lit < end; ++lit) {
            const LitRun& run = window[lit - window_start];
            light_pixels(screen_line(run.y()), run.x0(), run.x1());
        }
    }
    return 0;
}
