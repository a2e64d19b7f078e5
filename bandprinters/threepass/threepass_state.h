// What the threepass drawing and output halves share.
#pragma once
#include <stdint.h>

#include "framework/driver_interface.h"
#include "framework/far_ptr.h"
#include "framework/shared_handlers.h"

inline constexpr uint16_t THREEPASS_BAND_BYTES = 20352;  // also the spool read buffer and every refill
inline constexpr uint16_t THREEPASS_WORK_BYTES = 10176;
inline constexpr uint16_t THREEPASS_PLANES = 3;
inline constexpr uint16_t THREEPASS_STATUS_FAILED = 3;

struct ThreepassState {
    int16_t resolution_mode;  // the dot size is 3 - resolution_mode device dots
    int16_t paper_index;
    int16_t row_bytes;
    uint16_t band_rows;
    uint16_t plane_bytes;
    uint16_t status;
    int16_t plane_handles[THREEPASS_PLANES];  // -1: no file
};

extern ThreepassState threepass;
extern DriverInfo threepass_info;
extern uint8_t threepass_band_planes[THREEPASS_BAND_BYTES];
extern uint8_t threepass_work_buffer[THREEPASS_WORK_BYTES];

inline FarPtr<uint8_t> threepass_planes() { return FarPtr<uint8_t>::near(threepass_band_planes); }
inline FarPtr<uint8_t> threepass_work() { return FarPtr<uint8_t>::near(threepass_work_buffer); }

// Closes and deletes whatever plane files are open.
void threepass_drop_files();
