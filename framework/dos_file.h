// DOS file services. Each returns its DOS result, or a DOS error code c as -c.
#pragma once
#include <stdint.h>

#include "far_ptr.h"

int16_t file_open(FarPtr<const char> path, uint16_t mode);
int16_t file_create(FarPtr<const char> path, uint16_t attributes);
// The buffer holds a directory ending in a backslash with 13 bytes of room
// behind it; on success it holds the new file's full path.
int16_t file_create_unique(FarPtr<char> directory, uint16_t attributes);
int16_t file_read(uint16_t handle, FarPtr<uint8_t> buffer, uint16_t count);
int16_t file_write(uint16_t handle, FarPtr<const uint8_t> buffer, uint16_t count);
// The new position; on failure -error sign-extended.
int32_t file_seek(uint16_t handle, uint16_t method, uint16_t offset_low, uint16_t offset_high);
int16_t file_close(uint16_t handle);
int16_t file_delete(FarPtr<const char> path);
int16_t file_truncate(uint16_t handle);
uint32_t free_disk_bytes();
