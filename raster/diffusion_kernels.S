// The error-diffusion inner loops of image rows (see diffusion_kernels.h). The rule
// for every channel: a value v of 128 or less gets a dot; the error, passed to
// the right and kept in the error row for the row below, is (v - 255) / 2 without
// a dot and (v + DOT_WEIGHT - 256) / 2 with one, truncated toward zero (cwd, sub,
// sar). Values stay in 16 bits, as the compiled rule had them.
    .code16

    .set SOURCE, 0
    .set SOURCE_SEGMENT, 2
    .set ERROR, 4
    .set ERROR_SEGMENT, 6
    .set DEST, 8
    .set DEST_SEGMENT, 10
    .set PLANE_BYTES, 12
    .set BYTES, 14
    .set START_MASK, 16
    .set ROW_START, 17
    .set DOT_TERM, 18
    .set DOT_TERM_LIGHT, 20
    .set CHANNEL_STEP, 22
    .set CHANNEL_STEP3, 24
    .set CARRY, 26
    .set LIGHT, 28
    .set DOTS, 30

// The compiled code's registers and ES are kept; FS is the source, GS the error
// rows, ES the band buffer, SI the next pixel.
.macro ENTER
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    movw diffusion+SOURCE_SEGMENT, %fs
    movw diffusion+ERROR_SEGMENT, %gs
    movw diffusion+DEST_SEGMENT, %es
    movw diffusion+SOURCE, %si
.endm

.macro LEAVE
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
.endm

// The error in AX, truncated toward zero, halved, stored at GS:DI; then the
// next pixel, while the byte has dots left.
.macro MONO_NEXT
    cwtd
    subw %dx, %ax
    sarw %ax
    movw %ax, %gs:(%di)
    addw $3, %si
    addw $2, %di
    shrb %ch
    jnz .Lmono_pixel
.endm

// One plane: v = carry + luminance + error. AX carries the error to the right,
// CH is the dot of this pixel, CL the byte being built, BP the byte's offset.
    .section .text.diffuse_bytes_mono,"ax",@progbits
    .globl diffuse_bytes_mono
diffuse_bytes_mono:
    ENTER
    movw diffusion+ERROR, %di
    movw diffusion+DEST, %bp
    movw diffusion+CARRY, %ax
.Lmono_byte:
    movb diffusion+START_MASK, %ch
    xorb %cl, %cl
.Lmono_pixel:
    movzbl %fs:(%si), %ebx
    movl LUMINANCE(,%ebx,4), %edx
    movzbl %fs:1(%si), %ebx
    addl LUMINANCE+1024(,%ebx,4), %edx
    movzbl %fs:2(%si), %ebx
    addl LUMINANCE+2048(,%ebx,4), %edx
    shrl $19, %edx
    addw %dx, %ax
    addw %gs:(%di), %ax
    cmpw $128, %ax
    jg .Lmono_no_dot
    orb %ch, %cl
    addw diffusion+DOT_TERM, %ax
    MONO_NEXT
    jmp .Lmono_byte_done
.Lmono_no_dot:
    subw $255, %ax
    MONO_NEXT
.Lmono_byte_done:
    movb %cl, %es:(%bp)
    incw %bp
    decw diffusion+BYTES
    jnz .Lmono_byte
    movw %si, diffusion+SOURCE
    movw %di, diffusion+ERROR
    movw %bp, diffusion+DEST
    movw %ax, diffusion+CARRY
    LEAVE

// One channel of four: AX holds u = v - 255 without the error and the carry, so
// a dot is u <= -127, its error (u + 255 + dot term) / 2, and no dot leaves u / 2.
// The carry is the entry just written left of this one (none at the row's start).
.macro CHANNEL entry, carry, dots, first
    addw %gs:\entry, %ax
  .if \first == 0
    addw %gs:\carry, %ax
  .endif
    cmpw $-127, %ax
    jg 3f
    orb %ch, diffusion+\dots
    addw diffusion+DOT_TERM_LIGHT, %ax
3:  cwtd
    subw %dx, %ax
    sarw %ax
    movw %ax, %gs:\entry
.endm

// K takes L = max(R, G, B), C, M and Y their component + 255 - L. Error rows at
// EDI (K), EDI + EBX (C), EDI + 2 EBX (M), EDI + EBP (Y).
.macro PIXEL first
    movzbw %fs:(%si), %ax
    movzbw %fs:1(%si), %dx
    cmpw %dx, %ax
    jae 1f
    movw %dx, %ax
1:  movzbw %fs:2(%si), %dx
    cmpw %dx, %ax
    jae 2f
    movw %dx, %ax
2:  movw %ax, diffusion+LIGHT
    subw $255, %ax
    CHANNEL (%edi), -2(%edi), DOTS, \first
    movzbw %fs:(%si), %ax
    subw diffusion+LIGHT, %ax
    CHANNEL (%edi,%ebx), -2(%edi,%ebx), DOTS+1, \first
    movzbw %fs:1(%si), %ax
    subw diffusion+LIGHT, %ax
    CHANNEL (%edi,%ebx,2), -2(%edi,%ebx,2), DOTS+2, \first
    movzbw %fs:2(%si), %ax
    subw diffusion+LIGHT, %ax
    CHANNEL (%edi,%ebp), -2(%edi,%ebp), DOTS+3, \first
    addw $3, %si
    addw $2, %di
.endm

// Four planes K, C, M, Y; CH is the dot of this pixel.
    .section .text.diffuse_bytes_planes,"ax",@progbits
    .globl diffuse_bytes_planes
diffuse_bytes_planes:
    ENTER
    movzwl diffusion+ERROR, %edi
    movzwl diffusion+CHANNEL_STEP, %ebx
    movzwl diffusion+CHANNEL_STEP3, %ebp
    movb diffusion+START_MASK, %ch
    movl $0, diffusion+DOTS
    cmpb $0, diffusion+ROW_START
    je .Lplanes_pixel
    movb $0, diffusion+ROW_START
    PIXEL 1
    shrb %ch
    jnz .Lplanes_pixel
    jmp .Lplanes_byte_done
.Lplanes_byte:
    movb diffusion+START_MASK, %ch
    movl $0, diffusion+DOTS
.Lplanes_pixel:
    PIXEL 0
    shrb %ch
    jnz .Lplanes_pixel
.Lplanes_byte_done:
    movzwl diffusion+DEST, %eax
    movl diffusion+DOTS, %edx
    movw diffusion+PLANE_BYTES, %cx
    movb %dl, %es:(%eax)
    addw %cx, %ax
    movb %dh, %es:(%eax)
    addw %cx, %ax
    shrl $16, %edx
    movb %dl, %es:(%eax)
    addw %cx, %ax
    movb %dh, %es:(%eax)
    incw diffusion+DEST
    decw diffusion+BYTES
    jnz .Lplanes_byte
    movw %si, diffusion+SOURCE
    movw %di, diffusion+ERROR
    LEAVE
