// Options, page and band geometry, and the open of the raster modules.
#include "framework/band_test.h"
#include "framework/channel.h"
#include "framework/module.h"
#include "raster/raster_engine.h"

// Keeps the options a host sets before a job and turns them, with the module's constant profile,
// into the geometry and tone set-up of an open. Options only change raster_settings; the open
// reads them, fills driver_info, primes the shared band state and then starts the channel and the
// device. Both open entries run the same sequence and differ in the colour model and in how image
// rows are set up.
DriverInfo driver_info;
BAND_TEST_INFO(driver_info);
RasterSettings raster_settings = {12, 0, 0, 0};

// Values outside the tables are ignored, so a bad option can never index past a
// table or give a page of -1 dots; the previous value stays.
void raster_set_option(uint16_t number, uint16_t value) {
    switch (number) {
        case 1:
            // The table's code is stored, not the option value, so the open can pass it straight
            // to the channel.
            if (value < 6) raster_settings.speed_code = SPEED_CODES[value];
            break;
        case 2:
            if (value < 3) raster_settings.resolution_mode = value;
            break;
        case 3:
            // A paper counts as offered only when both of its sizes are non-zero; a zero size
            // would make the last dot or row -1.
            if (value < 4 && raster_profile.PAPER_WIDTH_TENTHS[value] != 0 &&
                raster_profile.PAPER_HEIGHT_TENTHS[value] != 0)
                raster_settings.paper_index = value;
            break;
        // Needs no range check for spans, which only ask whether it is 0 (ordered pattern) or not
        // (random pattern). The open copies it into the band state, so a change takes effect at
        // the next open.
        case 4: raster_settings.dither_method = value; break;
        default: break;
    }
}

uint16_t x_resolution() { return raster_profile.MODE_X_DPI[raster_settings.resolution_mode]; }
uint16_t y_resolution() { return raster_profile.MODE_Y_DPI[raster_settings.resolution_mode]; }

uint16_t page_width_dots() {
    // The product is cut to 16 bits before the division, so resolution times tenths must not
    // exceed 65535. For example, 180 dots per inch and 80 tenths give 14400, then 1440 dots.
    return (uint16_t)(x_resolution() * raster_profile.PAPER_WIDTH_TENTHS[raster_settings.paper_index]) / 10;
}
uint16_t page_height_dots() {
    return (uint16_t)(y_resolution() * raster_profile.PAPER_HEIGHT_TENTHS[raster_settings.paper_index]) / 10;
}

void reset_band_to_page_top() {
    driver_info.band_top = driver_info.y_max;
    // Both ends belong to the band, hence the 1: with y_max 100 and 24 rows the band is 77..100.
    const int16_t bottom = (int16_t)(driver_info.y_max - (int16_t)(raster_profile.band_rows - 1));
    // A page shorter than one band takes exactly one band.
    driver_info.band_bottom = bottom < 0 ? (int16_t)0 : bottom;
}

namespace {
uint16_t open_common(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code, bool colour) {
    const RasterProfile& p = raster_profile;
    const uint16_t mode = raster_settings.resolution_mode;
    const RasterBuffers buffers = raster_buffers();

    driver_info.colour_model = colour ? 0 : 2;
    driver_info.capabilities[0] = 0;
    driver_info.capabilities[1] = 0;
    driver_info.min_line_width = 1;
    for (int i = 0; i < 5; ++i) driver_info.capabilities_5[i] = 0;
    driver_info.capabilities_5[5] = 1;  // +0x0A
    driver_info.row_format = 0;
    driver_info.device_class = 2;
    driver_info.capabilities_b[0] = 0;
    driver_info.colour_count = 255;
    driver_info.work_area_size = (int16_t)p.work_area_size;
    driver_info.work_area = buffers.work_area.address();

    // Coordinates start at 0, so 1440 dots give an x_max of 1439. The band and the clip window
    // below are derived from these two limits, which must be set first.
    driver_info.x_max = (int16_t)(page_width_dots() - 1);
    driver_info.y_max = (int16_t)(page_height_dots() - 1);
    driver_info.aspect_x = (int16_t)(x_resolution() / p.aspect_divisor);
    driver_info.aspect_y = (int16_t)(y_resolution() / p.aspect_divisor);
    driver_info.resolution_scale = (uint8_t)(x_resolution() / 30);
    reset_band_to_page_top();
    clip_window = {0, 0, driver_info.x_max, driver_info.y_max};

    // Also builds the tone table and marks every row and plane as written. compute_tone_steps and
    // clear_band_buffer below depend on that.
    setup_band_buffer(clip_window.x_min, clip_window.x_max, p.plane_bytes, p.planes, p.row_bytes, buffers.band,
                      raster_settings.dither_method, p.TONE_RAMP_LOW[mode], p.TONE_RAMP_HIGH[mode]);
    // A second job may have another tone table: its first span computes afresh.
    invalidate_level_cache();
    if (colour) setup_image_rows(buffers.error_rows, p.row_dots(), p.DOT_WEIGHT[mode]);
    else setup_image_rows_mono(buffers.error_rows, p.DOT_WEIGHT[mode]);
    driver_info.tone_steps = (uint8_t)compute_tone_steps();

    // The host gets the address of the static record itself, not a copy, so later band moves show
    // through the same pointer.
    out.set(FarPtr<DriverInfo>::near(&driver_info).address());
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(raster_settings.speed_code);
    device_hooks.device_init();
    // Clears every plane in full, because the set-up marked them all, and leaves the written range
    // empty for the first band.
    clear_band_buffer();
    return 0;
}
}  // namespace

uint16_t raster_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_common(out, open_code, write_code, true);
}

uint16_t raster_open_mono(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_common(out, open_code, write_code, false);
}
