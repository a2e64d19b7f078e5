// Start-up of the DOS-side host (a .COM program: CS = DS = ES = SS), the far call
// into a loaded module, and the INT 2Fh channel service the modules write through.
    .code16
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld
    movzwl %sp, %esp                // the compiled code addresses the stack through ESP
    xorl %ebp, %ebp
    movl $__bss_start, %edi         // DOS leaves the uninitialised data as it finds it
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorb %al, %al
    rep stosb
    calll doshost_main
    movb $0x4C, %ah                 // exit with main's result in AL
    int $0x21

    .text
// uint16_t call_module(uint32_t bx, const uint16_t* words, uint32_t count): a far
// call to the module's entry with the words pushed last to first; the module
// returns with its own DS and leaves the words for us to remove.
    .globl call_module
call_module:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    movl %esp, %ebp
    movl 24(%ebp), %ebx
    movl 28(%ebp), %esi
    movl 32(%ebp), %ecx
1:  jecxz 2f
    decl %ecx
    pushw (%esi,%ecx,2)
    jmp 1b
2:  lcallw *module_entry
    movl %ebp, %esp
    popw %es
    popw %ds
    movzwl %ax, %eax
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl

// The channel: open records the ChannelParams, write puts the bytes into the
// output file, close records the abort flag; every other call goes on to the
// handler that was there before us.
    .globl int2f_handler
int2f_handler:
    cmpw %cs:channel_open_code, %ax
    je 10f
    cmpw %cs:channel_write_code, %ax
    je 20f
    cmpw %cs:channel_close_code, %ax
    je 30f
    ljmpw *%cs:previous_int2f
10: pushw %ax
    movw %es:(%bx), %ax
    movw %ax, %cs:channel_params
    movw %es:2(%bx), %ax
    movw %ax, %cs:channel_params+2
    movw %es:4(%bx), %ax
    movw %ax, %cs:channel_params+4
    incw %cs:channel_opens
    popw %ax
    iret
20: jcxz 29f                        // a write of 0 bytes would truncate the file
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %ds
    movw %es, %ax
    movw %ax, %ds
    movw %bx, %dx
    movw %cs:output_handle, %bx
    movb $0x40, %ah
    int $0x21
    jc 28f
    cmpw %ax, %cx
    je 27f
28: incw %cs:write_failures
27: popw %ds
    popw %dx
    popw %cx
    popw %bx
    popw %ax
29: iret
30: movw %bx, %cs:channel_close_abort
    incw %cs:channel_closes
    iret

// void int21(InterruptRegisters* r): INT 21h with the registers of *r, results back
// into *r. SS:SP is kept aside: not every DOS keeps it across every function.
    .globl int21
int21:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    movl 24(%esp), %ebp
    movl %esp, %cs:saved_esp
    movw 0(%ebp), %ax
    movw 2(%ebp), %bx
    movw 4(%ebp), %cx
    movw 6(%ebp), %dx
    movw 8(%ebp), %si
    movw 10(%ebp), %di
    movw 14(%ebp), %es
    movw 12(%ebp), %ds
    int $0x21
    movw %ax, %cs:saved_ax          // MOVs keep the flags DOS returned
    movw %cs, %ax
    movw %ax, %ss
    movl %cs:saved_esp, %esp
    movw %cs:saved_ax, %ax
    movl 24(%esp), %ebp
    pushfw
    movw %ax, 0(%ebp)
    movw %bx, 2(%ebp)
    movw %cx, 4(%ebp)
    movw %dx, 6(%ebp)
    movw %si, 8(%ebp)
    movw %di, 10(%ebp)
    movw %ds, 12(%ebp)
    movw %es, 14(%ebp)
    popw 16(%ebp)
    popw %es
    popw %ds
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl
    .data
saved_esp:
    .long 0
saved_ax:
    .word 0
