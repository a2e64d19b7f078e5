// The band, page and copies loop, the close, and the default device hooks.
#include "framework/channel.h"
#include "framework/far_memory.h"
#include "raster/raster_engine.h"

namespace {
const uint8_t FORM_FEED = 0x0C;

void send_string(const char* text) {
    const FarPtr<const char> s = FarPtr<const char>::near(text);
    channel_write(s.as<const uint8_t>(), far_string_length(s));
}
}  // namespace

uint16_t raster_begin_band() {
    if (driver_info.band_top == driver_info.y_max) {
        device_hooks.device_copies(&driver_info.copies);
        device_hooks.device_paper(raster_settings.paper_index);
    }
    return 0;
}

uint16_t raster_end_band() {
    device_hooks.device_emit_band();
    clear_band_buffer();
    if (driver_info.band_bottom != 0) {
        const int16_t rows = (int16_t)raster_profile.band_rows;
        driver_info.band_top = (int16_t)(driver_info.band_top - rows);
        const int16_t bottom = (int16_t)(driver_info.band_bottom - rows);
        driver_info.band_bottom = bottom < 0 ? (int16_t)0 : bottom;
        return 1;
    }
    // A copies byte of 0 prints one copy rather than wrapping to 255 more.
    if (driver_info.copies != 0) --driver_info.copies;
    reset_band_to_page_top();
    // Every page (and copy) starts its pictures afresh, so copies come out alike.
    clear_image_continuation();
    channel_write_near(&FORM_FEED, 1);
    return driver_info.copies != 0 ? 1 : 0;
}

uint16_t raster_close(uint16_t abort) {
    if (abort != 0) channel_write_near(&FORM_FEED, 1);
    device_hooks.device_restore();
    channel_close(abort);
    return 0;
}

void send_init_string() { send_string(raster_profile.init_string); }

void restore_device() {
    device_hooks.device_select_colour(0);
    send_string(raster_profile.reset_string);
}
