#include "dos_file.h"

#include "interrupts.h"

namespace {
// Runs INT 21h function `function` with AL = `al`; true when DOS set carry.
bool dos(uint8_t function, uint8_t al = 0) {
    interrupt_regs.ax = (uint16_t)(function << 8 | al);
    interrupt_21();
    return (interrupt_regs.flags & CARRY_FLAG) != 0;
}

template <class T> void point_ds_dx_at(FarPtr<T> p) {
    interrupt_regs.ds = p.segment;
    interrupt_regs.dx = p.offset;
}

int16_t result_or_error(bool failed) {
    return failed ? (int16_t)-(int16_t)interrupt_regs.ax : (int16_t)interrupt_regs.ax;
}

int16_t zero_or_error(bool failed) { return failed ? (int16_t)-(int16_t)interrupt_regs.ax : 0; }
}  // namespace

int16_t file_open(FarPtr<const char> path, uint16_t mode) {
    point_ds_dx_at(path);
    return result_or_error(dos(0x3D, (uint8_t)mode));
}

int16_t file_create(FarPtr<const char> path, uint16_t attributes) {
    point_ds_dx_at(path);
    interrupt_regs.cx = attributes;
    return result_or_error(dos(0x3C));
}

int16_t file_create_unique(FarPtr<char> directory, uint16_t attributes) {
    point_ds_dx_at(directory);
    interrupt_regs.cx = attributes;
    return result_or_error(dos(0x5A));
}

int16_t file_read(uint16_t handle, FarPtr<uint8_t> buffer, uint16_t count) {
    point_ds_dx_at(buffer);
    interrupt_regs.bx = handle;
    interrupt_regs.cx = count;
    return result_or_error(dos(0x3F));
}

int16_t file_write(uint16_t handle, FarPtr<const uint8_t> buffer, uint16_t count) {
    point_ds_dx_at(buffer);
    interrupt_regs.bx = handle;
    interrupt_regs.cx = count;
    return result_or_error(dos(0x40));
}

int32_t file_seek(uint16_t handle, uint16_t method, uint16_t offset_low, uint16_t offset_high) {
    interrupt_regs.bx = handle;
    interrupt_regs.cx = offset_high;
    interrupt_regs.dx = offset_low;
    if (dos(0x42, (uint8_t)method)) return -(int32_t)interrupt_regs.ax;
    return (int32_t)((uint32_t)interrupt_regs.dx << 16 | interrupt_regs.ax);
}

int16_t file_close(uint16_t handle) {
    interrupt_regs.bx = handle;
    return zero_or_error(dos(0x3E));
}

int16_t file_delete(FarPtr<const char> path) {
    point_ds_dx_at(path);
    return zero_or_error(dos(0x41));
}

// A write of 0 bytes cuts the file at the current position.
int16_t file_truncate(uint16_t handle) {
    interrupt_regs.bx = handle;
    interrupt_regs.cx = 0;
    return zero_or_error(dos(0x40));
}

// Sectors per cluster x bytes per sector x free clusters, held at 0x7FFFFFFF so
// that callers comparing it as a signed figure never see a big disk as negative.
uint32_t free_disk_bytes() {
    interrupt_regs.dx = 0;  // the default drive
    dos(0x36);
    constexpr uint32_t MOST = 0x7FFFFFFF;
    const uint32_t cluster_bytes = (uint32_t)interrupt_regs.ax * interrupt_regs.cx;
    const uint32_t clusters = interrupt_regs.bx;
    if (clusters != 0 && cluster_bytes > MOST / clusters) return MOST;
    return cluster_bytes * clusters;
}
