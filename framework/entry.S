// Module header, slot entry and the switches between the host's stack and ours.
// The compiled C++ assumes SS = DS and ES = DS and 32-bit near calls, so every way
// into C++ goes through run_slot_handler and every interrupt keeps ES = DS after.
    .code16

    .section .module_header, "ax", @progbits
    .globl module_entry
module_entry:
    .ascii "Kyr"
    .byte 0
    movw $__seg_data, %ax           // B8 ww: the data paragraph, relocated
    movw %ax, %ds                   // 8E D8
    ljmpw *slot_table(%bx)          // FF AF tt tt
    .byte 0

    .text
// BX = 4 x slot number, DS = our data, SS:SP the host's stack (return address, then
// the argument words, first argument lowest). Every implemented slot goes through
// dispatch_slot (slot_support.cpp), which holds the job guard. A SlotHandler is 12
// bytes: its words at 3 x BX + 4.
    .globl slot_entry
slot_entry:
    movzwl %bx, %ebx
    movl slot_handlers+4(%ebx,%ebx,2), %ecx
    shrw $2, %bx
    movw %bx, dispatched_slot
    movl $dispatch_slot, %eax
    jmp run_slot_handler

    .globl default_slot_beep
default_slot_beep:
    movl $default_slot_beep_handler, %eax
    xorl %ecx, %ecx
    // fall through

// EAX = near C++ handler, CX = argument words to copy.
run_slot_handler:
    cld
    movl %esp, host_frame
    movw %ss, host_frame+4
    movw %ds, %dx
    movw %dx, %ss
    movl $module_stack_top, %esp
    pushl %ebp
    pushl %esi
    pushl %edi
    pushw %fs
    pushw %gs
    movw %dx, %es
    movzwl host_frame, %esi
    addw $4, %si
    movl $slot_args, %edi
    pushw %ds
    movw host_frame+4, %ds
    rep movsw
    popw %ds
    xorl %ebp, %ebp
    calll *%eax
    // The lowest word of our stack stays zero unless a handler ran too deep:
    // stop on an undefined instruction rather than return with our data trampled.
    cmpl $0, module_stack
    jne stack_overflow
    popw %gs
    popw %fs
    popl %edi
    popl %esi
    popl %ebp
    lssl host_frame, %esp
    lretw

stack_overflow:
    ud2

    .globl return_zero
return_zero:
    xorw %ax, %ax
    lretw

    .globl bare_return
bare_return:
    lretw

// Interrupt calls from C++ (calll), registers in and out through interrupt_regs.
// The host's channel handler must run on the host's stack; everything else runs
// on ours, where SS = our DS lets us find our data again whatever DS the call left.
#define REG_AX 0
#define REG_BX 2
#define REG_CX 4
#define REG_DX 6
#define REG_SI 8
#define REG_DI 10
#define REG_DS 12
#define REG_ES 14
#define REG_FLAGS 16

    .globl interrupt_2f_on_host_stack
interrupt_2f_on_host_stack:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl %esp, module_frame
    movw %ss, module_frame+4
    lssl host_frame, %esp
    movw interrupt_regs+REG_AX, %ax
    movw interrupt_regs+REG_BX, %bx
    movw interrupt_regs+REG_CX, %cx
    movw interrupt_regs+REG_DX, %dx
    movw interrupt_regs+REG_ES, %es
    int $0x2f
    movw %ax, interrupt_regs+REG_AX
    lssl module_frame, %esp
    movw %ds, %ax
    movw %ax, %es
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl

.macro MODULE_STACK_INTERRUPT name, number
    .globl \name
\name:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movw interrupt_regs+REG_AX, %ax
    movw interrupt_regs+REG_BX, %bx
    movw interrupt_regs+REG_CX, %cx
    movw interrupt_regs+REG_DX, %dx
    movw interrupt_regs+REG_SI, %si
    movw interrupt_regs+REG_DI, %di
    movw interrupt_regs+REG_ES, %es
    movw interrupt_regs+REG_DS, %ds
    int $\number
    pushw %ax
    movw %ss, %ax
    movw %ax, %ds
    popw %ax
    pushfw
    popw interrupt_regs+REG_FLAGS
    movw %ax, interrupt_regs+REG_AX
    movw %bx, interrupt_regs+REG_BX
    movw %cx, interrupt_regs+REG_CX
    movw %dx, interrupt_regs+REG_DX
    movw %si, interrupt_regs+REG_SI
    movw %di, interrupt_regs+REG_DI
    movw %es, interrupt_regs+REG_ES
    movw %ds, %ax
    movw %ax, %es
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl
.endm

    MODULE_STACK_INTERRUPT interrupt_16, 0x16
    MODULE_STACK_INTERRUPT interrupt_1a, 0x1a
    MODULE_STACK_INTERRUPT interrupt_21, 0x21
    MODULE_STACK_INTERRUPT interrupt_10, 0x10
    MODULE_STACK_INTERRUPT interrupt_14, 0x14

    .bss
    .balign 4
    .globl host_frame
host_frame:     .skip 6     // the host's ESP and SS at slot entry
module_frame:   .skip 6
    .balign 2
    .globl slot_args
slot_args:      .skip 16
    .globl interrupt_regs
interrupt_regs: .skip 18
    .balign 16
module_stack:   .skip 3072
module_stack_top:
