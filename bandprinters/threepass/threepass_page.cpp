// threepass: options, open and close, and drawing into the three band planes.
#include "bandprinters/dither_tables.h"
#include "bandprinters/masked_store.h"
#include "bandprinters/threepass/threepass.h"
#include "bandprinters/threepass/threepass_state.h"
#include "framework/band_test.h"
#include "framework/channel.h"
#include "framework/dos_file.h"
#include "framework/far_memory.h"
#include "framework/module.h"

DEFINE_CHANNEL_PARAMS(0, 36);  // no speed: the line word stays 0x0600

namespace {
constexpr uint16_t PATH_BYTES = 81;

char spool_directory[PATH_BYTES] = "\\";
ClipWindow clip;
ImageRowState image;
}  // namespace

// The handles start at -1 rather than 0 because threepass_drop_files takes 0 and above as an open
// file, and the first open calls it before any file exists.
ThreepassState threepass = {0, 0, 0, 0, 0, 0, {-1, -1, -1}};
constinit DriverInfo threepass_info = [] {
    DriverInfo d{};
    d.min_line_width = 1;
    d.row_format = 2;  // three 1-bit planes R, G, B per image row, 1 = light
    d.aspect_x = 1;
    d.aspect_y = 1;
    d.device_class = 2;
    d.capabilities_b[1] = 7;
    d.tone_steps = 32;
    d.work_area_size = THREEPASS_WORK_BYTES;
    return d;
}();
BAND_TEST_INFO(threepass_info);
uint8_t threepass_band_planes[THREEPASS_BAND_BYTES];
uint8_t threepass_work_buffer[THREEPASS_WORK_BYTES];
char threepass_plane_paths[THREEPASS_PLANES][PATH_BYTES];

// Can run twice in a row: a dropped plane's handle goes back to -1, which the loop skips. Open and
// close both call it.
void threepass_drop_files() {
    for (uint16_t p = 0; p < THREEPASS_PLANES; ++p) {
        if (threepass.plane_handles[p] < 0) continue;
        file_close((uint16_t)threepass.plane_handles[p]);
        file_delete(FarPtr<const char>::near(threepass_plane_paths[p]));
        threepass.plane_handles[p] = -1;
    }
}

void threepass_set_option(uint16_t number, uint16_t value) {
    // A value out of range leaves the earlier choice in place. The limit of 2 also keeps the dot
    // size worked out in open between 3 and 1, so it can't become a zero divisor.
    if (number == 1 && value <= 2) threepass.resolution_mode = (int16_t)value;
    if (number == 2 && value <= 3) threepass.paper_index = (int16_t)value;
}

void threepass_set_spool_directory(int16_t id, FarPtr<const char> text) {
    set_spool_directory(id, text, FarPtr<char>::near(spool_directory), PATH_BYTES);
}

uint16_t threepass_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    // A second open without a close must not leave the first job's files behind.
    threepass_drop_files();
    threepass.status = 0;
    channel_store_codes(open_code, write_code);
    channel_open(FarPtr<ChannelParams>::near(&channel_params));

    const ThreepassPapers& papers = threepass_papers;
    const int16_t p = threepass.paper_index;
    const int16_t dot = (int16_t)(3 - threepass.resolution_mode);
    const int16_t width = (int16_t)(papers.PAPER_WIDTH[p] / dot);
    const int16_t height = (int16_t)((papers.PAPER_BOTTOM[p] - papers.PAPER_TOP[p]) / dot);
    threepass.row_bytes = (int16_t)(width / 8);
    // Whole rows that fit when three planes share the buffer. With 100-byte rows, 20352 / 300
    // gives 67 rows and planes of 6700 bytes; the bytes left over lie behind the third plane.
    threepass.band_rows = (uint16_t)(THREEPASS_BAND_BYTES / (3 * (uint16_t)threepass.row_bytes));
    threepass.plane_bytes = (uint16_t)(threepass.band_rows * (uint16_t)threepass.row_bytes);

    DriverInfo& info = threepass_info;
    // Integer division gives 5, 8 or 16 for dot sizes 3, 2 and 1; papers 0 and 3 halve that to 2,
    // 4 or 8.
    uint8_t scale = (uint8_t)(16 / dot);
    if (p == 0 || p == 3) scale = (uint8_t)(scale >> 1);
    info.resolution_scale = scale;
    info.x_max = (int16_t)(width - 1);
    info.y_max = (int16_t)(height - 1);
    info.band_top = info.y_max;
    // Both limits belong to the band: y_max 999 with 67 rows gives 933 to 999.
    info.band_bottom = (int16_t)(info.y_max - threepass.band_rows + 1);
    info.colour_count = 0;
    info.palette = {0, 0};
    info.work_area_size = THREEPASS_WORK_BYTES;
    info.work_area = threepass_work().address();
    out.set(FarPtr<DriverInfo>::near(&info).address());
    clip = {0, 0, info.x_max, info.y_max};

    bool created = true;
    for (uint16_t plane = 0; plane < THREEPASS_PLANES; ++plane) {
        // Each path starts again as the bare directory. threepass_drop_files deletes by this same
        // buffer, so an earlier job's files have to be dropped before it is overwritten here.
        far_string_copy(FarPtr<char>::near(threepass_plane_paths[plane]), FarPtr<const char>::near(spool_directory));
        const int16_t handle = file_create_unique(FarPtr<char>::near(threepass_plane_paths[plane]), 0);
        threepass.plane_handles[plane] = handle < 0 ? (int16_t)-1 : handle;
        // The loop goes on after a failure, so each handle ends up either valid or -1 for the
        // later drop.
        if (handle < 0) created = false;
    }
    if (!created) {
        // The close deletes the files made so far and closes the channel; it
        // reports the failure, so a host that takes the job's result from it
        // does not read success.
        threepass.status = THREEPASS_STATUS_FAILED;
        return 2;
    }
    channel_write_near("\x11", 1);
    far_fill(threepass_planes(), 0, THREEPASS_BAND_BYTES);
    return 0;
}

uint16_t threepass_begin_band() { return spool_status_check(threepass.status); }

uint16_t threepass_close(uint16_t abort) {
    // The literal is in two pieces because a hex escape takes in all hex digits that follow it,
    // and the 5 would become part of the escape. The bytes have to go out before the channel
    // closes.
    if (abort != 0) channel_write_near("\x1b" "5", 2);
    threepass_drop_files();
    channel_close(abort);
    return threepass.status;
}

void threepass_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&clip), x_min, y_min, x_max, y_max);
}

void threepass_span(int16_t x_left, int16_t x_right, int16_t y) {
    const DriverInfo& info = threepass_info;
    if (y < info.band_bottom || y > info.band_top) return;
    ByteSpan span;
    if (!clip_byte_span(x_left, x_right, clip, (uint16_t)threepass.row_bytes, span)) return;
    const uint8_t values[THREEPASS_PLANES] = {info.colour_red, info.colour_green, info.colour_blue};
    // y grows upwards while rows are stored from the band's top down: with band_top 999 and
    // 100-byte rows, y 997 starts at byte 200.
    FarPtr<uint8_t> row = threepass_planes() + (uint16_t)((uint16_t)(info.band_top - y) * (uint16_t)threepass.row_bytes);
    for (uint16_t plane = 0; plane < THREEPASS_PLANES; ++plane) {
        store_pattern_span(row, span, dither_pattern(DITHER_33_RULE, values[plane], y));
        // The step is the plane size worked out at open, not a third of the array;
        // threepass_image_row has to use the same one.
        row = row + threepass.plane_bytes;
    }
}

void threepass_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    fill_rect_by_spans(clip, threepass_info.band_bottom, threepass_info.band_top, x_left, y_low, x_right, y_high,
                       threepass_span);
}

void threepass_begin_image(int16_t x, int16_t y, int16_t width) {
    begin_image_rows(image, x, y, width, threepass_info.band_top, threepass_info.band_bottom,
                     (uint16_t)threepass.row_bytes, near_offset(threepass_band_planes));
}

// Red, green and blue arrive as three calls per row; light becomes no ink.
void threepass_image_row(FarPtr<const uint8_t> row) {
    store_image_row(data_segment(), image, (uint16_t)(image.plane * threepass.plane_bytes), row, 0xFF);
    // The first two calls for a row stop here with the next plane selected; the third resets the
    // plane and moves on to the next row.
    if (++image.plane < THREEPASS_PLANES) return;
    image.plane = 0;
    next_image_row(image, (uint16_t)threepass.row_bytes);
}
