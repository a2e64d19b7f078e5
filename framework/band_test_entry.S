// Entries of draw_span, fill_rect and draw_polyline that answer a call whose rows lie wholly
// outside the current band without leaving the host's stack. The host repeats
// every drawing call in every band, so most calls of a page are such calls; a
// kind puts these entries only in front of a handler whose full path
// draws nothing for them either, inside or outside a job, and answers 0 with the
// flags below. Any other call goes on to slot_entry. The band rows are those of
// the kind's DriverInfo, which it names band_test_info (band_test.h).
// DS = our data, SS:SP = the host's return address, then the argument words.
    .code16

// DriverInfo's band rows and the slots, fixed by the host contract.
#define BAND_TOP 0x1C
#define BAND_BOTTOM 0x1E
#define SLOT_DRAW_SPAN 10
#define SLOT_DRAW_POLYLINE 11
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

// draw_polyline(count, points, closed): count at SP + 4, the points' far address
// at SP + 6. Every point above the band, or every point below it: no segment
// reaches the band. A list the full path would not read (no point, or one that
// runs past its segment) goes on to it, as does any list with a point in the
// band or points on both sides.
    .globl band_polyline_entry
band_polyline_entry:
    movw %sp, %bx
    movw %ss:4(%bx), %cx
    cmpw $0x4000, %cx
    jae polyline_full               // negative, or more points than a segment holds
    jcxz polyline_full
    movw %cx, %ax
    shlw $2, %ax
    addw %ss:6(%bx), %ax
    jc polyline_full                // the list runs past its segment (or just reaches its end)
    lesw %ss:6(%bx), %bx
    movw %es:2(%bx), %ax
    cmpw band_test_info+BAND_TOP, %ax
    jg 2f
    cmpw band_test_info+BAND_BOTTOM, %ax
    jge polyline_full
1:  // every point so far below the band
    addw $4, %bx
    decw %cx
    jz outside_band
    movw %es:2(%bx), %ax
    cmpw band_test_info+BAND_BOTTOM, %ax
    jl 1b
    jmp polyline_full
2:  // every point so far above the band
    addw $4, %bx
    decw %cx
    jz outside_band
    movw %es:2(%bx), %ax
    cmpw band_test_info+BAND_TOP, %ax
    jg 2b
polyline_full:
    movw $4 * SLOT_DRAW_POLYLINE, %bx
    jmp slot_entry

// AX = 0 with the flags the full path returns with: those of comparing 0 with 0
// (its stack check), DF clear.
// Also the whole entry of a slot that draws nothing in the module's present mode.
    .globl nothing_drawn_entry
nothing_drawn_entry:
outside_band:
    subw %ax, %ax
    cld
    lretw
