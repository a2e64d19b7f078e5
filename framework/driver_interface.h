// What host and module share: slot numbers, the DriverInfo record and ChannelParams.
#pragma once
#include <stdint.h>

namespace slot {
enum : uint16_t {
    driver_open = 0,
    begin_band = 1,
    end_band = 2,
    driver_close = 3,
    set_option = 6,
    set_string_option = 7,
    toggle_path = 8,
    set_clip = 9,
    draw_span = 10,
    draw_polyline = 11,
    draw_arc = 12,
    fill_polygon = 13,
    fill_rect = 14,
    fill_ellipse = 15,
    fill_pie = 16,
    begin_image = 17,
    image_row = 18,
};
}  // namespace slot

// A far address as the host and DOS see it: offset word first, then segment word.
struct FarAddress {
    uint16_t offset;
    uint16_t segment;
};

// 64 bytes, packed; field offsets are part of the host contract.
struct __attribute__((packed)) DriverInfo {
    uint8_t colour_model;        // +0x00
    uint8_t capabilities[2];     // +0x01
    uint8_t min_line_width;      // +0x03
    uint8_t resolution_scale;    // +0x04
    uint8_t capabilities_5[6];   // +0x05 .. +0x0A
    uint8_t row_format;          // +0x0B
    int16_t x_max;               // +0x0C
    int16_t y_max;               // +0x0E
    int16_t aux_x;               // +0x10
    int16_t aux_y;               // +0x12
    int16_t aspect_x;            // +0x14
    int16_t aspect_y;            // +0x16
    uint8_t device_class;        // +0x18
    uint8_t capabilities_b[2];   // +0x19
    uint8_t tone_steps;          // +0x1B
    int16_t band_top;            // +0x1C
    int16_t band_bottom;         // +0x1E
    uint8_t colour_red;          // +0x20
    uint8_t colour_green;        // +0x21
    uint8_t colour_blue;         // +0x22
    int16_t colour_index;        // +0x23
    int16_t fill_index;          // +0x25
    uint8_t line_style;          // +0x27
    int16_t line_width;          // +0x28
    uint8_t host_reserved[3];    // +0x2A
    uint8_t copies;              // +0x2D
    int16_t colour_count;        // +0x2E
    FarAddress palette;          // +0x30
    int16_t work_area_size;      // +0x34
    FarAddress work_area;        // +0x36
    FarAddress host_command;     // +0x3A
    int16_t host_command_status; // +0x3E
};
static_assert(sizeof(DriverInfo) == 64, "DriverInfo is 64 bytes");
static_assert(__builtin_offsetof(DriverInfo, x_max) == 0x0C);
static_assert(__builtin_offsetof(DriverInfo, device_class) == 0x18);
static_assert(__builtin_offsetof(DriverInfo, band_top) == 0x1C);
static_assert(__builtin_offsetof(DriverInfo, colour_red) == 0x20);
static_assert(__builtin_offsetof(DriverInfo, colour_index) == 0x23);
static_assert(__builtin_offsetof(DriverInfo, line_style) == 0x27);
static_assert(__builtin_offsetof(DriverInfo, line_width) == 0x28);
static_assert(__builtin_offsetof(DriverInfo, copies) == 0x2D);
static_assert(__builtin_offsetof(DriverInfo, palette) == 0x30);
static_assert(__builtin_offsetof(DriverInfo, work_area) == 0x36);
static_assert(__builtin_offsetof(DriverInfo, host_command) == 0x3A);
static_assert(__builtin_offsetof(DriverInfo, host_command_status) == 0x3E);

// Handed by far address to the host's channel-open call.
struct ChannelParams {
    uint16_t channel_kind;  // 1 in the page-description modules, else 0
    uint16_t line_setting;  // 0x0600 | UART divisor
    uint16_t channel_ticks;
};
static_assert(sizeof(ChannelParams) == 6);
