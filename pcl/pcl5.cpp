// The PCL5 module's options, personality switch and its two opens.
#include "pcl5.h"

#include "framework/channel.h"
#include "framework/module.h"
#include "pcl5_handler_sets.h"
#include "plotter/send_command.h"

// Holds the settings and clip window that both personalities read, and decides whose handlers sit
// in the slot table. Option 3 swaps those handlers, the driver open among them, so options have to
// arrive before the open. The open then turns paper, divisor and speed into the shared DriverInfo
// and an open channel, and the raster one also sends the page set-up.
Pcl5Settings pcl5_settings;
ClipWindow pcl5_clip;

namespace {
uint8_t work_area[PCL5_WORK_AREA_BYTES];

void use_handler_set(const SlotHandler (&set)[PCL5_PERSONALITY_SLOT_COUNT]) {
    // Null entries are stored too, so a switch to raster also removes the vector path and polygon
    // handlers.
    for (int i = 0; i < PCL5_PERSONALITY_SLOT_COUNT; ++i) set_slot(PCL5_PERSONALITY_SLOTS[i], set[i]);
}

// What both personalities publish, then the fields in which they differ.
void fill_driver_info(bool vector) {
    DriverInfo& info = pcl5_info;
    const Pcl5Paper& paper = pcl5_paper();
    info.x_max = (int16_t)(paper.width / pcl5_settings.divisor);
    info.y_max = (int16_t)(paper.height / pcl5_settings.divisor);
    // Integer division: 300 dpi gives 15, 150 dpi gives 7.
    info.resolution_scale = (uint8_t)(pcl5_dpi() / 20);
    info.colour_count = 255;
    info.palette = {0, 0};
    info.band_top = info.y_max;
    // Both limits are inclusive: with y_max 3150 the first raster band is rows 3071 to 3150, while
    // vector takes the whole page as one band.
    info.band_bottom = vector ? 0 : (int16_t)(info.y_max - (PCL5_BAND_ROWS - 1));
    info.work_area_size = info.x_max;
    info.work_area = FarPtr<uint8_t>::near(work_area).address();
    info.capabilities[1] = vector ? 3 : 0;
    info.capabilities_5[1] = vector ? 1 : 0;  // +0x06
    info.capabilities_5[2] = 0;               // +0x07
    info.capabilities_b[0] = vector ? 8 : 0;
    info.capabilities_b[1] = vector ? 0xFF : 2;
}
}  // namespace

void pcl5_set_option(uint16_t number, uint16_t value) {
    Pcl5Settings& s = pcl5_settings;
    switch (number) {
        case 1:
            if (value < 6) s.speed_code = SPEED_CODES[value];
            break;
        case 2:
            if (value <= 2) s.paper = value;
            break;
        case 3:
            // Leaves before anything is written, so personality, divisor and handlers stay in
            // step.
            if (value > 2) break;
            s.personality = (Pcl5Personality)value;
            s.divisor = value == 2 ? 2 : 1;
            use_handler_set(value == 0 ? PCL5_VECTOR_SET : PCL5_RASTER_SET);
            break;
        // A value above 2 is not ignored as in the other options but taken as 2.
        case 4: s.dither = value <= 1 ? value : 2; break;
        default: break;
    }
}

void pcl5_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&pcl5_clip), x_min, y_min, x_max, y_max);
}

uint16_t pcl5_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    out.set(FarPtr<DriverInfo>::near(&pcl5_info).address());
    channel_store_codes(open_code, write_code);
    channel_params.channel_ticks = 36;
    open_channel_at_speed(pcl5_settings.speed_code);
    fill_driver_info(true);
    return 0;  // the page set-up goes out with every page
}

uint16_t pcl5_raster_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    out.set(FarPtr<DriverInfo>::near(&pcl5_info).address());
    fill_driver_info(false);
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(pcl5_settings.speed_code);
    // Once for the whole job: later pages' rows follow their page end directly.
    send_command(pcl5_paper().size_command, ESC);
    send_command("%c*v1N", ESC);
    send_command("%c*v1O", ESC);
    send_command("%c&l0O", ESC);
    // PCL wants the resolution before raster graphics start, so this stays ahead of the next
    // command.
    send_command("%c*t%dR", ESC, pcl5_dpi());
    send_command("%c*r0A", ESC);
    return 0;
}
