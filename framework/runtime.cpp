// What the compiler may call on its own for block copies and clears.
#include <stddef.h>
#include <stdint.h>

extern "C" {
// The registers are read-write operands because rep movsb moves both pointers and counts down to
// zero; d takes the changes so destination can still be returned.
void* memcpy(void* destination, const void* source, size_t count) {
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return destination;
}

// Bytes compare as unsigned, so 0x80 ranks above 0x7F; a count of 0 gives 0.
int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* x = (const uint8_t*)a;
    const uint8_t* y = (const uint8_t*)b;
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}
}
