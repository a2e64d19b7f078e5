// Finding runs of equal bytes in a band row four bytes at a time: the film
// recorders' line coders spend their time here.
#pragma once
#include <stdint.h>

// How many of the first count bytes equal value (count when all do). One
// repeated doubleword compare does the bulk, so a blank or filled row costs a
// quarter of an instruction a byte.
uint16_t equal_run(const uint8_t* bytes, uint16_t count, uint8_t value);
