#include "sixbit_band.h"

#include "framework/byte_runs.h"
#include "framework/format.h"

namespace {
// The run being written: its character and length (0 before the first).
struct SixbitRun {
    uint8_t character;
    uint16_t length;
};

// Writes the run ending here: its decimal length first when it has two or more.
uint16_t write_run(const SixbitRun& run, FarPtr<uint8_t> to) {
    uint16_t written = 0;
    if (run.length >= 2) {
        char digits[8];
        format_to_buffer(FarPtr<char>::near(digits), FarPtr<const char>::near("%d"), run.length);
        for (uint16_t i = 0; digits[i] != 0; ++i) to.set(written++, (uint8_t)digits[i]);
    }
    to.set(written++, run.character);
    return written;
}

// Codes the triplets of source[0..n) (n a multiple of 3) on from run, writing
// every run that ends at to; returns the bytes written. A triplet equal to the
// one before whose four characters were all the run's own only lengthens it.
uint16_t code_triplets(FarPtr<const uint8_t> source, uint16_t n, FarPtr<uint8_t> to, SixbitRun& run) {
    static uint16_t source_end;  // at a fixed address: the stack moves inside the asm
    static uint32_t same_triplet;
    source_end = (uint16_t)(source.offset + n);
    same_triplet = 0xFFFFFFFFu;  // no 24-bit triplet
    uint32_t bx = source.offset, di = to.offset, dx = run.character, si = run.length;
    // FS:BX the next triplet, ES:DI the next output byte, DL the run's character,
    // SI its length; EAX the triplet, CL a character, CH the characters left.
    asm volatile(
        "movw %[from], %%ax\n\t"
        "movw %[out], %%cx\n\t"
        "pushw %%es\n\t"
        "pushw %%fs\n\t"
        "movw %%ax, %%fs\n\t"
        "movw %%cx, %%es\n"
        "1:\n\t"
        "cmpw %[end], %%bx\n\t"
        "jae 9f\n\t"
        "movzbl %%fs:(%%bx), %%eax\n\t"
        "shll $8, %%eax\n\t"
        "movb %%fs:1(%%bx), %%al\n\t"
        "shll $8, %%eax\n\t"
        "movb %%fs:2(%%bx), %%al\n\t"
        "addw $3, %%bx\n\t"
        "cmpl %[same], %%eax\n\t"
        "jne 2f\n\t"
        "addw $4, %%si\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "pushl %%eax\n\t"
        "shll $8, %%eax\n\t"
        "movb $4, %%ch\n"
        "3:\n\t"
        "roll $6, %%eax\n\t"
        "movb %%al, %%cl\n\t"
        "andb $0x3F, %%cl\n\t"
        "addb $0x3F, %%cl\n\t"
        "cmpb %%dl, %%cl\n\t"
        "jne 4f\n\t"
        "incw %%si\n\t"
        "jmp 7f\n"
        "4:\n\t"
        "testw %%si, %%si\n\t"
        "jz 6f\n\t"
        "cmpw $1, %%si\n\t"
        "je 5f\n\t"
        // The length's digits, most significant first, through the stack.
        "pushl %%eax\n\t"
        "pushw %%cx\n\t"
        "pushw %%dx\n\t"
        "movw %%si, %%ax\n\t"
        "movw $10, %%si\n\t"
        "xorw %%cx, %%cx\n"
        "10:\n\t"
        "xorw %%dx, %%dx\n\t"
        "divw %%si\n\t"
        "pushw %%dx\n\t"
        "incw %%cx\n\t"
        "testw %%ax, %%ax\n\t"
        "jnz 10b\n"
        "11:\n\t"
        "popw %%ax\n\t"
        "addb $0x30, %%al\n\t"
        "stosb\n\t"
        "loop 11b\n\t"
        "popw %%dx\n\t"
        "popw %%cx\n\t"
        "popl %%eax\n"
        "5:\n\t"
        "movb %%dl, %%es:(%%di)\n\t"
        "incw %%di\n"
        "6:\n\t"
        "movb %%cl, %%dl\n\t"
        "movw $1, %%si\n"
        "7:\n\t"
        "decb %%ch\n\t"
        "jnz 3b\n\t"
        // Four equal characters: the next equal triplet takes the short way.
        "popl %%eax\n\t"
        "movl %%eax, %%ecx\n\t"
        "andl $0x3F, %%ecx\n\t"
        "imull $0x41041, %%ecx\n\t"
        "cmpl %%ecx, %%eax\n\t"
        "je 8f\n\t"
        "movl $0xFFFFFFFF, %%eax\n"
        "8:\n\t"
        "movl %%eax, %[same]\n\t"
        "jmp 1b\n"
        "9:\n\t"
        "popw %%fs\n\t"
        "popw %%es"
        : "+b"(bx), "+D"(di), "+d"(dx), "+S"(si), [same] "+m"(same_triplet)
        : [from] "rm"(source.segment), [out] "rm"(to.segment), [end] "m"(source_end)
        : "eax", "ecx", "memory", "cc");
    run.character = (uint8_t)dx;
    run.length = (uint16_t)si;
    return (uint16_t)((uint16_t)di - to.offset);
}
}  // namespace

uint16_t encode_band_sixbit(FarPtr<const uint8_t> source, uint16_t n, FarPtr<uint8_t> destination) {
    const uint16_t whole = (uint16_t)(n - n % 3);
    // Triplets up to the last non-zero byte are coded; the blank rest is a run
    // of "?" (a zero character) at once.
    const uint16_t used = far_used_length(source, whole);
    const uint16_t coded = (uint16_t)((used + 2) / 3 * 3);
    SixbitRun run = {0, 0};
    uint16_t written = code_triplets(source, coded, destination, run);
    const uint16_t blank = (uint16_t)((whole - coded) / 3 * 4);
    if (blank != 0) {
        if (run.length != 0 && run.character == SIXBIT_OFFSET) {
            run.length = (uint16_t)(run.length + blank);
        } else {
            if (run.length != 0) written = (uint16_t)(written + write_run(run, destination + written));
            run = {SIXBIT_OFFSET, blank};
        }
    }
    if (run.length != 0) written = (uint16_t)(written + write_run(run, destination + written));
    return written;
}
