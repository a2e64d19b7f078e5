// What the page program has already been told, shared by the page frame and the
// drawing operations.
#pragma once
#include <stdint.h>

struct PsStateCache {
    uint8_t cached_grey;
    uint8_t cached_style;
    int16_t cached_width;
    uint8_t ellipse_defined;  // the ellipse procedure was sent in this page
};
extern PsStateCache ps_cache;

// Back to the PostScript defaults after the page prolog: black, solid, width 1.
void ps_cache_reset();

inline constexpr uint8_t COMPOUND_PATH_ON = 0xFF;
extern uint8_t compound_path;  // 0 off, COMPOUND_PATH_ON on

// Closes what a page left open (an image still owed rows, a compound path), so
// the page program stays complete.
void ps_finish_image();
// Forgets the rows an image still owes, for an abandoned job.
void ps_abandon_image();
void ps_finish_compound_path();
