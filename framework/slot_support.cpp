/*
 * Runs the handler behind each admitted slot call, tracks the job state that decides admission,
 * and lets a slot be replaced at run time in both tables.
 */
#include "slots.h"
#include "timer.h"

extern "C" {
uint16_t dispatched_slot;
}

namespace {
bool job_open;   // from a driver_open that returned 0 until driver_close
bool close_due;  // from any driver_open until driver_close: what a failed open left is the close's
}

extern "C" uint16_t dispatch_slot() {
    const uint16_t number = dispatched_slot;
    const bool runs = number == slot::driver_close ? close_due : job_open || !guarded_outside_job(number);
    if (!runs) return answer_outside_job(number);
    const uint16_t result = slot_handlers[number].call();
    if (number == slot::driver_open) {
        // A failed open, say result 5, clears job_open yet sets close_due: guarded slots stay shut
        // while driver_close still runs its handler.
        job_open = result == 0;
        close_due = true;
    } else if (number == slot::driver_close) {
        job_open = close_due = false;
    }
    return result;
}

void set_slot(uint16_t number, SlotHandler handler) {
    uint16_t code_segment;
    asm("movw %%cs, %0" : "=r"(code_segment));
    slot_handlers[number] = handler;
    void (*entry)() = handler.entry ? handler.entry : &slot_entry;
    // The mask keeps the high word clear for the segment: offset 0x1234 with segment 0x2000 is
    // stored as 0x20001234.
    const uint32_t offset = handler.call ? (uint32_t)(uintptr_t)entry : (default_routine_address & 0xFFFF);
    slot_table[number] = offset | ((uint32_t)code_segment << 16);
}

extern "C" uint16_t default_slot_beep_handler() {
    beep(440, 3);
    return 0;
}
