// Entries of draw_span and fill_rect that answer a call whose rows lie wholly
// outside the current band without leaving the host's stack. The host repeats
// every drawing call in every band, so most calls of a page are such calls; a
// kind puts these entries only in front of a span or rectangle whose full path
// draws nothing for them either, inside or outside a job, and answers 0 with the
// flags below. Any other call goes on to slot_entry. The band rows are those of
// the kind's DriverInfo, which it names band_test_info (band_test.h).
// DS = our data, SS:SP = the host's return address, then the argument words.
    .code16

// DriverInfo's band rows and the two slots, fixed by the host contract.
#define BAND_TOP 0x1C
#define BAND_BOTTOM 0x1E
#define SLOT_DRAW_SPAN 10
#define SLOT_FILL_RECT 14

// Weak: a module whose slots use neither entry need not name one (the
// framework links this file into every module).
    .weak band_test_info

    .section .text.band_test_entry, "ax", @progbits
// draw_span(x_left, x_right, y): y at SP + 8.
    .globl band_span_entry
band_span_entry:
    movw %sp, %bx
    movw %ss:8(%bx), %ax
    cmpw band_test_info+BAND_TOP, %ax
    jg outside_band
    cmpw band_test_info+BAND_BOTTOM, %ax
    jl outside_band
    movw $4 * SLOT_DRAW_SPAN, %bx
    jmp slot_entry

// fill_rect(x_left, y_low, x_right, y_high): y_low at SP + 6, y_high at SP + 10.
// Rows are cut to the band before anything is drawn, so a rectangle that ends
// below the band or starts above it draws no row.
    .globl band_rect_entry
band_rect_entry:
    movw %sp, %bx
    movw %ss:10(%bx), %ax
    cmpw band_test_info+BAND_BOTTOM, %ax
    jl outside_band
    movw %ss:6(%bx), %ax
    cmpw band_test_info+BAND_TOP, %ax
    jg outside_band
    movw $4 * SLOT_FILL_RECT, %bx
    jmp slot_entry

// AX = 0 with the flags the full path returns with: those of comparing 0 with 0
// (its stack check), DF clear.
outside_band:
    subw %ax, %ax
    cld
    lretw
