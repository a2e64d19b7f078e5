// The tone table of the current resolution mode and the band buffer set-up.
#include "raster/raster_engine.h"

uint8_t TONE_TABLE[256];
uint8_t tone_steps;
// Initialised (an empty band until the open), so the record is in the image
// data and the emulated host can find it through the module map.
RasterBand raster_band = {0, 0, 0, 0, 0, {0, 0}, -1, 0, 0, -1, 0};

// The ramp runs from low to high; products of 32768 and more wrap negative in
// 16 bits, which rounds the upper half of the ramp up instead of down.
void build_tone_table(uint16_t low, uint16_t high) {
    const int16_t d = (int16_t)(high - low);
    TONE_TABLE[0] = (uint8_t)low;
    for (int i = 1; i <= 254; ++i) {
        const int16_t p = (int16_t)(uint16_t)(i * d);
        const int16_t q = (int16_t)(p / 256);
        const uint8_t v = (uint8_t)(low + q);
        TONE_TABLE[i] = v >= 16 ? v : 16;
    }
    TONE_TABLE[255] = 255;
    tone_steps = (uint8_t)((int16_t)(d * 16) / 256);
}

uint16_t compute_tone_steps() { return tone_steps; }

void setup_band_buffer(int16_t span_x_min, int16_t span_x_max, uint16_t plane_bytes, uint16_t planes,
                       uint16_t row_bytes, FarPtr<uint8_t> buffer, uint16_t dither_method, uint16_t low,
                       uint16_t high) {
    raster_band.span_x_min = span_x_min;
    raster_band.span_x_max = span_x_max;
    raster_band.plane_bytes = plane_bytes;
    raster_band.planes = planes;
    raster_band.row_bytes = row_bytes;
    raster_band.buffer = buffer;
    raster_band.dither_method = dither_method;
    // The first clear after an open clears the whole buffer, every plane.
    raster_band.first_row_written = 0;
    raster_band.last_row_written = (int16_t)(plane_bytes / row_bytes - 1);
    raster_band.inked_planes = 0xFF;
    build_tone_table(low, high);
}
