// One colour's field (the 200 plane records one exposure pass shows) as runs of
// lit pixels by level: the plane file is read once to count the runs of each
// level and then, a window of runs at a time, to collect them brightest first,
// instead of once for every level exposed.
#pragma once
#include <stdint.h>

// Counts the field's runs; 1 when a plane record was not available (the
// exposure stops as a drawing would).
uint16_t index_field(uint16_t colour, uint16_t pass, uint16_t flip);
// Lights on the screen every pixel of the field at or above level that is not
// lit yet; levels come brightest first. 1 when a plane record was not available.
uint16_t light_field_down_to(uint8_t level);
