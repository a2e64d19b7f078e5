/*
 * Passes open, write and close requests to the host over INT 2Fh, with the arguments placed in the
 * shared interrupt_regs. channel_store_codes has to run first, since every request takes its AX
 * value from the codes kept there.
 */
#include "channel.h"
#include "interrupts.h"

ChannelCodes channel_codes;

void channel_store_codes(uint16_t open_code, uint16_t write_code) {
    channel_codes.channel_write_code = write_code;
    channel_codes.channel_open_code = open_code;
}

void channel_open(FarPtr<ChannelParams> params) {
    interrupt_regs.ax = channel_codes.channel_open_code;
    interrupt_regs.es = params.segment;
    interrupt_regs.bx = params.offset;
    interrupt_regs.cx = channel_codes.channel_count_word;
    interrupt_2f_on_host_stack();
}

void channel_write(FarPtr<const uint8_t> bytes, uint16_t count) {
    interrupt_regs.ax = channel_codes.channel_write_code;
    interrupt_regs.es = bytes.segment;
    interrupt_regs.bx = bytes.offset;
    interrupt_regs.cx = count;
    interrupt_2f_on_host_stack();
}

void channel_write_near(const void* bytes, uint16_t count) {
    channel_write({near_offset(bytes), data_segment()}, count);
}

void channel_close(uint16_t abort) {
    // The close code is derived, not stored: a write code of 0x8001 closes with 0x8002.
    interrupt_regs.ax = (uint16_t)(channel_codes.channel_write_code + 1);
    interrupt_regs.bx = abort;
    interrupt_2f_on_host_stack();
}
