// Far pointers: a segment and a 16-bit offset. Access goes through FS (or GS for a
// second pointer in the same loop) so module code can reach the host's memory and
// the module's own far data segments without touching DS.
#pragma once
#include <stdint.h>
#include "driver_interface.h"

template <class T> using FsRef = __attribute__((address_space(257))) T;
template <class T> using GsRef = __attribute__((address_space(256))) T;

inline void load_fs(uint16_t segment) { asm volatile("movw %0, %%fs" ::"r"(segment) : "memory"); }
inline void load_gs(uint16_t segment) { asm volatile("movw %0, %%gs" ::"r"(segment) : "memory"); }

inline uint16_t data_segment() {
    uint16_t s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

// The module's near data (DS, which is also SS inside a slot) as a 16-bit offset.
template <class T> inline uint16_t near_offset(T* p) { return (uint16_t)(uintptr_t)p; }

template <class T> struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;

    static FarPtr from(FarAddress a) { return {a.offset, a.segment}; }
    static FarPtr near(T* p) { return {near_offset(p), data_segment()}; }
    FarAddress address() const { return {offset, segment}; }
    bool is_null() const { return offset == 0 && segment == 0; }

    FarPtr operator+(int16_t n) const { return {(uint16_t)(offset + n * (int16_t)sizeof(T)), segment}; }
    FarPtr operator+(uint16_t n) const { return {(uint16_t)(offset + n * sizeof(T)), segment}; }
    FarPtr operator+(int n) const { return *this + (uint16_t)n; }
    template <class U> FarPtr<U> as() const { return {offset, segment}; }
    operator FarPtr<const T>() const { return {offset, segment}; }

    // Loads FS with this pointer's segment and returns the FS-relative pointer;
    // valid until FS is loaded again.
    FsRef<T>* fs() const {
        load_fs(segment);
        return (FsRef<T>*)(uintptr_t)offset;
    }
    GsRef<T>* gs() const {
        load_gs(segment);
        return (GsRef<T>*)(uintptr_t)offset;
    }

    // Records are moved byte by byte: the compiler cannot assign them across
    // address spaces.
    T get(uint16_t i = 0) const {
        if constexpr (__is_scalar(T)) {
            return fs()[i];
        } else {
            T v;
            auto* from = (FsRef<uint8_t>*)(uintptr_t)(uint16_t)(offset + i * sizeof(T));
            load_fs(segment);
            for (uint16_t k = 0; k < sizeof(T); ++k) ((uint8_t*)&v)[k] = from[k];
            return v;
        }
    }
    void set(uint16_t i, const T& v) const {
        if constexpr (__is_scalar(T)) {
            fs()[i] = v;
        } else {
            auto* to = (FsRef<uint8_t>*)(uintptr_t)(uint16_t)(offset + i * sizeof(T));
            load_fs(segment);
            for (uint16_t k = 0; k < sizeof(T); ++k) to[k] = ((const uint8_t*)&v)[k];
        }
    }
    void set(const T& v) const { set(0, v); }
};

// A paragraph number that the loader relocates: the linker script defines one
// symbol per module segment, and a 16-bit immediate of it becomes an MZ relocation.
#define MODULE_SEGMENT(symbol)                                  \
    ([]() -> uint16_t {                                         \
        uint16_t s_;                                            \
        asm("movw $" #symbol ", %0" : "=r"(s_));                \
        return s_;                                              \
    }())

// Far data segments for buffers that do not fit beside the data group.
#define FAR_SEGMENT_1 __attribute__((section(".far1")))
#define FAR_SEGMENT_2 __attribute__((section(".far2")))
#define FAR_SEGMENT_3 __attribute__((section(".far3")))
inline uint16_t far_segment_1() { return MODULE_SEGMENT(__seg_far1); }
inline uint16_t far_segment_2() { return MODULE_SEGMENT(__seg_far2); }
inline uint16_t far_segment_3() { return MODULE_SEGMENT(__seg_far3); }
