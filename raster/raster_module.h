// What a raster printer module's own file declares: its profile, its static
// buffers and its ChannelParams. The file then binds `device_hooks` and defines
// its slot table with RASTER_COLOUR_SLOTS or RASTER_MONO_SLOTS.
//
// Placement keeps every buffer inside one segment (offsets stay 16-bit): the band
// buffer (up to 57,024 bytes) in far segment 1, the error rows (up to 38,016) in
// far segment 2, the column buffer (up to 19,008) in far segment 3, the work area
// beside the data.
#pragma once
#include "framework/module.h"
#include "raster/device_hooks.h"
#include "raster/raster_slots.h"

// Column buffer size for a back end that uses the work area for its columns.
inline constexpr uint16_t COLUMNS_IN_WORK_AREA = 0xFFFF;

#define DEFINE_RASTER_MODULE(PROFILE, COLUMN_BYTES)                                                        \
    const RasterProfile raster_profile = PROFILE;                                                          \
    DEFINE_CHANNEL_PARAMS(0, (PROFILE).channel_ticks);                                                     \
    namespace {                                                                                            \
    constexpr uint16_t column_bytes_ = (COLUMN_BYTES);                                                     \
    constexpr bool own_columns_ = column_bytes_ != 0 && column_bytes_ != COLUMNS_IN_WORK_AREA;             \
    static_assert((uint32_t)(PROFILE).planes * (PROFILE).plane_bytes <= 0xFFFF);                           \
    static_assert((PROFILE).plane_bytes == (PROFILE).band_rows * (PROFILE).row_bytes);                    \
    uint8_t band_buffer_[(PROFILE).planes * (PROFILE).plane_bytes] FAR_SEGMENT_1;                          \
    int16_t error_rows_[(PROFILE).planes * (PROFILE).row_dots()] FAR_SEGMENT_2;                            \
    uint8_t column_buffer_[own_columns_ ? column_bytes_ : 1] FAR_SEGMENT_3;                                \
    uint8_t work_area_[(PROFILE).work_area_size];                                                          \
    }                                                                                                      \
    RasterBuffers raster_buffers() {                                                                       \
        RasterBuffers b;                                                                                   \
        b.band = {near_offset(band_buffer_), far_segment_1()};                                             \
        b.error_rows = {near_offset(error_rows_), far_segment_2()};                                        \
        b.work_area = FarPtr<uint8_t>::near(work_area_);                                                   \
        if (column_bytes_ == COLUMNS_IN_WORK_AREA) {                                                       \
            b.column = b.work_area;                                                                        \
            b.column_bytes = (PROFILE).work_area_size;                                                     \
        } else if (own_columns_) {                                                                         \
            b.column = {near_offset(column_buffer_), far_segment_3()};                                     \
            b.column_bytes = column_bytes_;                                                                \
        } else {                                                                                           \
            b.column = {0, 0};                                                                             \
            b.column_bytes = 0;                                                                            \
        }                                                                                                  \
        return b;                                                                                          \
    }
