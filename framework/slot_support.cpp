#include "slots.h"
#include "timer.h"

void set_slot(uint16_t number, SlotHandler handler) {
    uint16_t code_segment;
    asm("movw %%cs, %0" : "=r"(code_segment));
    slot_handlers[number] = handler;
    const uint32_t offset = handler.call ? (uint32_t)(uintptr_t)&slot_entry : (default_routine_address & 0xFFFF);
    slot_table[number] = offset | ((uint32_t)code_segment << 16);
}

extern "C" uint16_t default_slot_beep_handler() {
    beep(440, 3);
    return 0;
}
