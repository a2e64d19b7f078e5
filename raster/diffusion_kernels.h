// The inner loops of error-diffused image rows (diffusion_kernels.S): whole
// bytes of dots per call, every value kept in registers or at a fixed address,
// where the compiled loop spilled and branched twice per channel.
#pragma once
#include <stddef.h>
#include <stdint.h>

// What a kernel reads and advances. The kernels address the fields by these
// offsets (checked below).
struct DiffusionState {
    uint16_t source, source_segment;  // the next pixel: 3 bytes R, G, B
    uint16_t error, error_segment;    // the next pixel's entry in the first error row
    uint16_t dest, dest_segment;      // the next byte of plane 0 in the band buffer
    uint16_t plane_bytes;
    uint16_t bytes;          // bytes of dots this call fills, at least 1
    uint8_t start_mask;      // each byte's first dot; its pixels run down to bit 0
    uint8_t row_start;       // four planes: the next pixel is the row's first (no carries)
    int16_t dot_term;        // one plane: added to a value that gets a dot (DOT_WEIGHT - 256)
    int16_t dot_term_light;  // four planes: the same for a value counted from 255
    uint16_t channel_step;   // four planes: bytes from one channel's error row to the next
    uint16_t channel_step3;
    int16_t carry;           // one plane: the error passed to the right
    uint16_t light;          // four planes: L of the pixel being diffused
    uint8_t dots[4];         // four planes: the byte being built, per plane
};
static_assert(offsetof(DiffusionState, plane_bytes) == 12 && offsetof(DiffusionState, start_mask) == 16 &&
              offsetof(DiffusionState, dot_term) == 18 && offsetof(DiffusionState, carry) == 26 &&
              offsetof(DiffusionState, dots) == 30 && sizeof(DiffusionState) == 34);

// Each fills diffusion.bytes bytes: per byte, pixels from start_mask down to bit 0,
// the byte of dots stored whole into each plane (one, or four plane_bytes apart).
extern "C" DiffusionState diffusion;
extern "C" void diffuse_bytes_mono();
extern "C" void diffuse_bytes_planes();

// 30 R, 59 G and 11 B, each times 5243: the sum shifted right by 19 is exactly
// (30 R + 59 G + 11 B) / 100 for every pixel.
struct LuminanceProducts {
    uint32_t red[256], green[256], blue[256];
};
extern "C" const LuminanceProducts LUMINANCE;
