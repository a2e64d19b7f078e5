// The band test in front of a span or rectangle slot (band_test_entry.S): a call
// whose rows lie wholly outside the current band is answered on the host's stack.
// Only for a handler that draws nothing and changes nothing for such a call,
// inside or outside a job, and answers 0: the entry bypasses the job guard.
#pragma once
#include "slots.h"

extern "C" {
void band_span_entry();
void band_rect_entry();
void band_polyline_entry();
// Answers every call as the others answer one outside the band: for a slot whose
// handler draws nothing at all in the mode the module is in.
void nothing_drawn_entry();
}

constexpr SlotHandler band_tested_span(SlotHandler handler) { return with_entry(handler, band_span_entry); }
constexpr SlotHandler band_tested_rect(SlotHandler handler) { return with_entry(handler, band_rect_entry); }
constexpr SlotHandler band_tested_polyline(SlotHandler handler) { return with_entry(handler, band_polyline_entry); }

// Names the DriverInfo whose band rows the entries read; once per module, in the
// file that defines that DriverInfo (an alias of a symbol defined elsewhere would
// not reach the linker).
#define BAND_TEST_INFO(symbol) asm(".globl band_test_info\n\t.set band_test_info, " #symbol)
