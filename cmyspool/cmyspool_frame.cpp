// The module frame: options, open in either mode, begin_band, the page ends
// by deliverable, and close.
#include "cmyspool_state.h"
#include "framework/band_test.h"
#include "framework/channel.h"
#include "framework/dos_file.h"
#include "framework/far_memory.h"

CmyspoolState cmyspool;
DriverInfo cmyspool_info;
BAND_TEST_INFO(cmyspool_info);

namespace {
// Host page codes 0 and 3 choose size 0, codes 1 and 2 size 1.
constexpr uint8_t PAGE_CODE_MAP[4] = {0, 1, 1, 0};
constexpr uint8_t VECTOR_PALETTE[8][3] = {
    {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
};
constexpr uint8_t COPIES_COMMAND[5] = {0x1B, 0x11, 0x00, 0x00, 0x00};  // byte 3: extra copies
constexpr uint8_t FIXED_JOB_END_ZEROS = 50;

// Indexes the profile's page sizes. Both option handlers check it against page_count before
// storing it.
int16_t page_size_index;
uint16_t speed_code = 12;
int16_t raster_option;  // option 2, read at open
char spool_directory[SPOOL_PATH_BYTES] = "\\";

// Out-of-range values keep the previous one.
void set_common_option(uint16_t number, uint16_t value) {
    if (number == 1 && value < 6) speed_code = SPEED_CODES[value];
    if (number == 2) raster_option = (int16_t)value;
}

// Closes and deletes only the files this job created; then none are known.
void drop_spool_files() {
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) {
        // Here 0 means no file, so the zeroed state before the first open has nothing to drop.
        if (cmyspool.spool_handles[p] > 0) {
            file_close((uint16_t)cmyspool.spool_handles[p]);
            file_delete(FarPtr<const char>::near(cmyspool.spool_paths[p]));
        }
        cmyspool.spool_handles[p] = 0;
        cmyspool.spool_paths[p][0] = 0;
    }
}

void publish_common(bool raster) {
    DriverInfo& d = cmyspool_info;
    // Raster publishes three 1-bit planes and no palette; vector publishes the 8-colour palette
    // and no row format.
    d.colour_model = raster ? 0 : 1;
    d.capabilities[0] = 0;
    d.capabilities[1] = raster ? 0 : 3;
    d.min_line_width = 1;
    d.resolution_scale = 8;
    for (uint8_t& b : d.capabilities_5) b = 0;
    d.capabilities_5[1] = raster ? 0 : 1;  // +0x06
    d.capabilities_5[5] = raster ? 1 : 0;  // +0x0A
    d.row_format = raster ? 2 : 0;
    d.x_max = (int16_t)(cmyspool.page_width - 1);
    d.y_max = (int16_t)(cmyspool.page_height - 1);
    d.aux_x = 0;
    d.aux_y = 0;
    d.aspect_x = 1;
    d.aspect_y = 1;
    d.device_class = 2;
    d.capabilities_b[0] = 0;
    d.capabilities_b[1] = 7;
    d.tone_steps = 20;
    d.band_top = d.y_max;
    if (raster) {
        // Raster covers the page in bands of rows_per_band rows, the first one ending at y_max.
        d.band_bottom = (int16_t)(d.y_max - cmyspool.rows_per_band + 1);
        d.colour_count = 0;
        d.palette = {0, 0};
        // The work area handed to the host is the spool I/O buffer itself, so the two uses share
        // one piece of memory.
        d.work_area_size = (int16_t)cmyspool_profile.spool_io_bytes;
        d.work_area = FarPtr<uint8_t>::near(cmyspool_io_buffer).address();
    } else {
        // A vector page is a single band from 0 to y_max, which is why the vector branches of the
        // end_band handlers finish a page at once.
        d.band_bottom = 0;
        d.colour_count = 8;
        d.palette = FarPtr<const uint8_t>::near(&VECTOR_PALETTE[0][0]).address();
        d.work_area_size = 0;
        d.work_area = {0, 0};
    }
}

// need > free: the three raw planes of the page do not fit the default drive.
bool disk_too_small() {
    // The first cast makes the whole product 32 bits wide. Rows of 300 bytes on a page 3000 rows
    // high need 2,700,000 bytes, far beyond 16 bits.
    const uint32_t need = (uint32_t)(uint16_t)cmyspool.bytes_per_row * (uint16_t)cmyspool.page_height * 3;
    return need > free_disk_bytes();
}

void create_spool_files() {
    for (uint8_t p = 0; p < PLANE_COUNT; ++p) {
        FarPtr<char> path = FarPtr<char>::near(cmyspool.spool_paths[p]);
        far_string_copy(path, FarPtr<const char>::near(spool_directory));
        const int16_t handle = file_create_unique(path, 0);
        if (handle > 0) {
            cmyspool.spool_handles[p] = handle;
        } else {
            // Nothing was created: the path names no file of ours.
            cmyspool.spool_paths[p][0] = 0;
            // Open still returns 0 after this. The status reaches the host through the begin_band
            // check and the result of close.
            cmyspool.status = STATUS_SPOOL_CREATE_FAILED;
        }
    }
}

uint16_t open_job(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code, bool copies_command) {
    cmyspool.status = 0;
    drop_spool_files();  // an open without a close leaves no file behind
    // The option is copied once per job, so a change made between open and close waits for the
    // next open.
    cmyspool.raster_mode = raster_option;
    // A vector page sends every rectangle; a raster one draws none outside the band.
    SlotHandler rect = slot_handlers[slot::fill_rect];
    // Both modes write the entry, so a vector job after a raster one gets its rectangles back
    // unfiltered. The two slots below work the same way.
    rect.entry = cmyspool.raster_mode != 0 ? band_rect_entry : nullptr;
    set_slot(slot::fill_rect, rect);
    // The raster planes take no lines or polygons.
    static constexpr uint16_t UNDRAWN_IN_RASTER[] = {slot::draw_polyline, slot::fill_polygon};
    for (const uint16_t s : UNDRAWN_IN_RASTER) {
        SlotHandler h = slot_handlers[s];
        h.entry = cmyspool.raster_mode != 0 ? nothing_drawn_entry : nullptr;
        set_slot(s, h);
    }
    const CmyspoolProfile& profile = cmyspool_profile;
    cmyspool.page_width = profile.page_width[page_size_index];
    cmyspool.page_height = profile.page_height[page_size_index];
    cmyspool.clip = {0, 0, (int16_t)(cmyspool.page_width - 1), (int16_t)(cmyspool.page_height - 1)};
    channel_store_codes(open_code, write_code);
    open_channel_at_speed(speed_code);
    const bool raster = cmyspool.raster_mode != 0;
    if (raster) {
        cmyspool.bytes_per_row = (int16_t)(cmyspool.page_width / 8);
        // Whole rows that fit one plane: a page 1728 dots wide has 216-byte rows, and 6800 / 216
        // gives 31 rows.
        cmyspool.rows_per_band = (int16_t)(PLANE_BAND_BYTES / cmyspool.bytes_per_row);
        // The test needs bytes_per_row from above and runs before any file is made. On this return
        // the host's info pointer has not been written.
        if (disk_too_small()) return 1;  // the close closes the channel opened above
        create_spool_files();
        publish_common(true);
        clear_planes();
    } else {
        publish_common(false);
        send_vector_open();
    }
    // Arms the copies command for one sending; cmyspool_begin_band_copies sends it and disarms it.
    if (copies_command) cmyspool.copies_armed = 1;
    out.set(FarPtr<DriverInfo>::near(&cmyspool_info).address());
    return 0;
}

// A raster job just loses its spool files here. A vector job gets the printer's end-of-job when
// end_job asks for it, and that has to go out before the channel closes.
uint16_t close_job(uint16_t abort, bool end_job) {
    if (cmyspool.raster_mode != 0) {
        drop_spool_files();
    } else if (end_job) {
        send_end_job();
    }
    channel_close(abort);
    return (uint16_t)cmyspool.status;
}

// The vector page end of the one-size deliverables: their printer's job ends
// with every page and copy.
uint16_t one_size_vector_end(bool trailing_zeros) {
    // The masks belong to the page, so they go out before its end. They take the same y offset as
    // the spans and rectangles of the offset drawing handlers.
    mask_outside_clip(VECTOR_Y_OFFSET);
    send_end_page();
    // The answer is kept because the job end is sent whether or not copies remain; with copies
    // left, a new start follows and 1 is returned.
    const bool more = vector_copies_remain();
    send_end_job();
    if (trailing_zeros) {
        const uint8_t zeros[FIXED_JOB_END_ZEROS] = {};
        channel_write_near(zeros, sizeof zeros);
    }
    if (!more) return 0;
    send_vector_start();
    return 1;
}
}  // namespace

void cmyspool_set_option(uint16_t number, uint16_t value) {
    set_common_option(number, value);
    if (number == 3 && value < cmyspool_profile.page_count) page_size_index = (int16_t)value;
}

void cmyspool_set_option_mapped(uint16_t number, uint16_t value) {
    set_common_option(number, value);
    // The range test has to come before the table lookup. Code 2 maps to size 1, which a profile
    // with one page size rejects, leaving the earlier size.
    if (number == 3 && value < 4 && PAGE_CODE_MAP[value] < cmyspool_profile.page_count)
        page_size_index = PAGE_CODE_MAP[value];
}

void cmyspool_set_spool_directory(int16_t id, FarPtr<const char> text) {
    set_spool_directory(id, text, FarPtr<char>::near(spool_directory), sizeof spool_directory);
}

void cmyspool_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(FarPtr<ClipWindow>::near(&cmyspool.clip), x_min, y_min, x_max, y_max);
}

uint16_t cmyspool_open(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_job(out, open_code, write_code, false);
}
uint16_t cmyspool_open_copies(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_job(out, open_code, write_code, true);
}
// The one-size deliverables have a single page size in their profile.
uint16_t cmyspool_open_fixed(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_job(out, open_code, write_code, false);
}
uint16_t cmyspool_open_small(FarPtr<FarAddress> out, uint16_t open_code, uint16_t write_code) {
    return open_job(out, open_code, write_code, true);
}

uint16_t cmyspool_begin_band() { return spool_status_check((uint16_t)cmyspool.status); }

uint16_t cmyspool_begin_band_copies() {
    // Raster mode hands the copy count to the printer. The command goes out once per open, on the
    // first band.
    if (cmyspool.copies_armed != 0 && cmyspool.raster_mode != 0) {
        uint8_t command[sizeof COPIES_COMMAND];
        for (uint8_t i = 0; i < sizeof command; ++i) command[i] = COPIES_COMMAND[i];
        const uint8_t c = cmyspool_info.copies;
        // The command counts extra copies: 3 copies send 2, while 0 and 1 both send 0.
        command[3] = c > 1 ? (uint8_t)(c - 1) : 0;
        // The count now lies with the printer, so the host's field drops to a single copy.
        cmyspool_info.copies = 1;
        cmyspool.copies_armed = 0;
        channel_write_near(command, sizeof command);
    }
    return spool_status_check((uint16_t)cmyspool.status);
}

uint16_t cmyspool_end_band() {
    if (cmyspool.raster_mode != 0) return raster_end_band(RowMargin::none, false);
    // Vector page end without an offset, in contrast to one_size_vector_end. The masks have to
    // precede the page end, and a remaining copy begins with a new start sequence.
    mask_outside_clip(0);
    send_end_page();
    if (!vector_copies_remain()) return 0;
    send_vector_start();
    return 1;
}

uint16_t cmyspool_end_band_copies() {
    if (cmyspool.raster_mode != 0) return raster_end_band(RowMargin::none, true);
    // The copies variant differs in raster mode alone; its vector pages end like the plain ones.
    return cmyspool_end_band();
}

uint16_t cmyspool_end_band_fixed() {
    // This deliverable pads raster rows on the left and follows each vector job end with 50 zero
    // bytes.
    if (cmyspool.raster_mode != 0) return raster_end_band(RowMargin::left_pad, false);
    return one_size_vector_end(true);
}

uint16_t cmyspool_end_band_small() {
    if (cmyspool.raster_mode != 0) return raster_end_band(RowMargin::none, true);
    return one_size_vector_end(false);
}

uint16_t cmyspool_close(uint16_t abort) { return close_job(abort, true); }
// A finished page has already ended the printer's job.
uint16_t cmyspool_close_fixed(uint16_t abort) { return close_job(abort, abort != 0); }
