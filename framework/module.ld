/* Lays a module out as its MZ image: code from image offset 0 (the module header
   first), far data segments, then the data group last; uninitialised data lies
   behind the image. Every segment has offset 0 at its own paragraph, and
   __seg_<name> is that paragraph relative to the image start. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(module_entry)

SECTIONS
{
    .text 0 : AT(0) {
        KEEP(*(.module_header))
        *(.text .text.*)
    }
    __seg_text = 0;
    __far1_lma = ALIGN(SIZEOF(.text), 16);
    .far1 0 : AT(__far1_lma) { *(.far1 .far1.*) }
    __seg_far1 = __far1_lma >> 4;
    __far2_lma = ALIGN(__far1_lma + SIZEOF(.far1), 16);
    .far2 0 : AT(__far2_lma) { *(.far2 .far2.*) }
    __seg_far2 = __far2_lma >> 4;
    __far3_lma = ALIGN(__far2_lma + SIZEOF(.far2), 16);
    .far3 0 : AT(__far3_lma) { *(.far3 .far3.*) }
    __seg_far3 = __far3_lma >> 4;
    __data_lma = ALIGN(__far3_lma + SIZEOF(.far3), 16);
    .data 0 : AT(__data_lma) {
        KEEP(*(.slot_table))
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    __seg_data = __data_lma >> 4;
    __image_end = __data_lma + SIZEOF(.data);
    .bss SIZEOF(.data) (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    __bss_size = SIZEOF(.bss);
    .init_array 0 : { *(.init_array .init_array.* .ctors .ctors.*) }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a module must not need dynamic initialisation")
ASSERT(SIZEOF(.text) <= 0x10000, "code segment over 64 KB")
ASSERT(SIZEOF(.far1) <= 0x10000, "far segment 1 over 64 KB")
ASSERT(SIZEOF(.far2) <= 0x10000, "far segment 2 over 64 KB")
ASSERT(SIZEOF(.far3) <= 0x10000, "far segment 3 over 64 KB")
ASSERT(SIZEOF(.data) + SIZEOF(.bss) <= 0x10000, "data segment over 64 KB")
