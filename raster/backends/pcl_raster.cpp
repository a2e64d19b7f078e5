/*
 * Drives a PCL printer in raster mode: a start routine sets up the page and opens raster graphics,
 * pcl_emit_band sends plane 0 row by row, and a restore routine ends raster graphics and resets
 * job settings. Numbered commands are built in one shared buffer by send_formatted. Fixed commands
 * go out with a literal length, which must be changed together with the text.
 */
#include "raster/backends/pcl_raster.h"

#include "framework/channel.h"
#include "framework/far_memory.h"
#include "framework/format.h"
#include "raster/device_hooks.h"

namespace {
const uint16_t PCL_PAGE_LENGTH_LINES[4] = {66, 66, 132, 132};
const uint16_t PCL_PAGE_SIZE_CODES[4] = {2, 3, 26, 27};

const char JOB_START_LINES[] = "\x1b*rB\x1b&l6D\x1b&l%dP";
const char JOB_START_PAGE_SIZE[] = "\x1b*rB\x1b&l%dA\x1b*t%dR\x1b*rA";
const char COPIES[] = "\x1b&l%dX";
const char ROW_TRANSFER[] = "\x1b*b%dW";
const char RESOLUTION_96[] = "\x1b*t96R";
const char RASTER_WIDTH_1280[] = "\x1b*r1280S";
const char RESOLUTION_192[] = "\x1b*t192R";
const char RASTER_START[] = "\x1b*rA";
const char RASTER_RESTART[] = "\x1b*rB\x1b*rA";
const char JOB_END[] = "\x1b*rB\x1b&l0A";  // sent with its terminating zero: 10 bytes
const char PAGE_LENGTH_RESET[] = "\x1b&l0P";
const char EMPTY_ROW[] = "\x1b*b0W";  // sent with its terminating zero: 6 bytes

char command[48];

// Formats one numbered command and sends it in one write.
template <class... A> void send_formatted(const char* format, A... args) {
    format_to_buffer(FarPtr<char>::near(command), FarPtr<const char>::near(format), args...);
    channel_write_near(command, far_string_length(FarPtr<const char>::near(command)));
}

void restore_with_copies_one() {
    uint8_t one = 1;
    // The hook may write back through its pointer, as pcl_set_copies does, so it gets a local.
    device_hooks.device_copies(&one);
    channel_write_near(JOB_END, 10);
}
}  // namespace

void pcl_start_job() {
    send_formatted(JOB_START_LINES, PCL_PAGE_LENGTH_LINES[raster_settings.paper_index]);
    // The resolution or width has to be set before the raster start that follows.
    if (x_resolution() == 96) channel_write_near(RESOLUTION_96, 6);
    else if (y_resolution() == 96) channel_write_near(RASTER_WIDTH_1280, 8);
    else channel_write_near(RESOLUTION_192, 7);
    channel_write_near(RASTER_START, 4);
}

void pcl_start_job_page_size() {
    send_formatted(JOB_START_PAGE_SIZE, PCL_PAGE_SIZE_CODES[raster_settings.paper_index], x_resolution());
}

void pcl_set_copies(uint8_t* copies) {
    send_formatted(COPIES, (uint16_t)*copies);
    *copies = 1;
}

void pcl_restart_raster(uint16_t) { channel_write_near(RASTER_RESTART, 8); }

void pcl_emit_band() {
    const uint16_t rows = band_row_count();
    const int16_t right_extent = raster_band.right_extent;
    for (uint16_t r = 0; r < rows; ++r) {
        const FarPtr<uint8_t> row = band_row(0, r);
        // Starts at the band's right extent and steps back over zero bytes: with an extent of 9
        // and the last dots in byte 4, five bytes are sent.
        int16_t last = right_extent;
        if (last >= 0) {
            const FsRef<const uint8_t>* bytes = row.as<const uint8_t>().fs();
            while (last >= 0 && bytes[last] == 0) --last;
        }
        if (last < 0) {
            // A row without dots still needs a transfer, because it is the transfer that moves
            // down one row.
            channel_write_near(EMPTY_ROW, 6);
            continue;
        }
        send_formatted(ROW_TRANSFER, (uint16_t)(last + 1));
        channel_write(row, (uint16_t)(last + 1));
    }
}

void pcl_restore() {
    restore_with_copies_one();
    channel_write_near(PAGE_LENGTH_RESET, 5);
}

void pcl_restore_page_size() { restore_with_copies_one(); }
