#include "byte_runs.h"

// The string instructions address through SI, DI and CX (16-bit addressing), so
// offsets wrap inside their segments; 32-bit variables only hold them. Every slot
// entry clears the direction flag; a backward scan sets it and clears it again.

uint16_t far_used_length(FarPtr<const uint8_t> bytes, uint16_t n) {
    // The odd bytes past the last whole dword first, from the end.
    const FsRef<const uint8_t>* b = bytes.fs();
    while ((n & 3) != 0) {
        if (b[n - 1] != 0) return n;
        --n;
    }
    if (n == 0) return 0;
    uint32_t di = (uint16_t)(bytes.offset + n - 4), cx = (uint16_t)(n >> 2);
    asm volatile(
        "pushw %%es\n\t"
        "movw %[from], %%es\n\t"
        "std\n\t"
        "repe scasl\n\t"
        "cld\n\t"
        "popw %%es\n\t"
        "je 1f\n\t"
        "incw %%cx\n"  // the dword that differs is left in the count
        "1:"
        : "+D"(di), "+c"(cx)
        : [from] "r"(bytes.segment), "a"(0u)
        : "memory", "cc");
    // cx dwords from the start hold the last non-zero byte, in their last dword.
    n = (uint16_t)(cx << 2);
    while (n != 0 && b[n - 1] == 0) --n;
    return n;
}

uint16_t far_run_length(FarPtr<const uint8_t> bytes, uint8_t value, uint16_t limit) {
    uint32_t di = bytes.offset, cx = (uint16_t)(limit >> 2);
    const uint32_t quad = value * 0x01010101u;
    // Whole dwords, then the dword that differed (or the last odd bytes) by bytes.
    asm volatile(
        "pushw %%es\n\t"
        "movw %[from], %%es\n\t"
        "jcxz 1f\n\t"
        "repe scasl\n\t"
        "je 1f\n\t"
        "subw $4, %%di\n\t"
        "movw $4, %%cx\n\t"
        "jmp 2f\n"
        "1:\n\t"
        "movw %[odd], %%cx\n\t"
        "andw $3, %%cx\n\t"
        "jz 3f\n"
        "2:\n\t"
        "repe scasb\n\t"
        "je 3f\n\t"
        "decw %%di\n"
        "3:\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx)
        : [from] "r"(bytes.segment), "a"(quad), [odd] "r"(limit)
        : "memory", "cc");
    return (uint16_t)((uint16_t)di - bytes.offset);
}

namespace {
// Where the room for pairs ends: at a fixed address, since no register is left
// and the stack moves inside the loop's asm.
uint16_t pairs_end;
}  // namespace

uint16_t code_run_pairs(FarPtr<const uint8_t> bytes, uint16_t n, FarPtr<uint8_t> out, uint16_t most_pairs) {
    pairs_end = (uint16_t)(out.offset + 2 * most_pairs);
    uint32_t di = bytes.offset, bx = out.offset, dx = n;
    // AL the pair's value, DX the bytes left, SI the pair's limit and then its
    // length, FS:BX the next pair.
    asm volatile(
        "movw %[from], %%ax\n\t"
        "movw %[to], %%cx\n\t"
        "pushw %%es\n\t"
        "pushw %%fs\n\t"
        "movw %%ax, %%es\n\t"
        "movw %%cx, %%fs\n"
        "1:\n\t"
        "cmpw %[end], %%bx\n\t"
        "jae 4f\n\t"
        "movb %%es:(%%di), %%al\n\t"
        "movw %%dx, %%cx\n\t"
        "cmpw $256, %%cx\n\t"
        "jbe 2f\n\t"
        "movw $256, %%cx\n"
        "2:\n\t"
        "movw %%cx, %%si\n\t"
        "repe scasb\n\t"
        "je 3f\n\t"
        "decw %%di\n\t"  // the byte that differs starts the next pair
        "incw %%cx\n"
        "3:\n\t"
        "subw %%cx, %%si\n\t"
        "subw %%si, %%dx\n\t"
        "decw %%si\n\t"
        "movw %%si, %%cx\n\t"
        "movb %%cl, %%fs:(%%bx)\n\t"
        "movb %%al, %%fs:1(%%bx)\n\t"
        "addw $2, %%bx\n\t"
        "testw %%dx, %%dx\n\t"
        "jnz 1b\n\t"
        "jmp 5f\n"
        "4:\n\t"
        "addw $2, %%bx\n"  // one pair more than there is room for
        "5:\n\t"
        "popw %%fs\n\t"
        "popw %%es"
        : "+D"(di), "+b"(bx), "+d"(dx)
        : [from] "rm"(bytes.segment), [to] "rm"(out.segment), [end] "m"(pairs_end)
        : "eax", "ecx", "esi", "memory", "cc");
    return (uint16_t)(((uint16_t)bx - out.offset) >> 1);
}
