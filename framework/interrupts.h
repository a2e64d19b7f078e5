// Register-level interrupt calls. Fill `interrupt_regs`, call, read it back.
#pragma once
#include <stdint.h>

struct InterruptRegisters {
    uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};

inline constexpr uint16_t CARRY_FLAG = 0x0001;
inline constexpr uint16_t ZERO_FLAG = 0x0040;

extern "C" {
extern InterruptRegisters interrupt_regs;
void interrupt_2f_on_host_stack();
void interrupt_16();
void interrupt_1a();
void interrupt_21();
void interrupt_10();
void interrupt_14();
}
