// Spooled plotting, at the page end: the host runs the clipping program on the
// spool file, the driver reports its warnings and then replays the file's plain
// line blocks once per copy, one copy per end_band call.
#include "framework/channel.h"
#include "framework/dos_file.h"
#include "framework/format.h"
#include "hpgl.h"
#include "send_command.h"
#include "spool.h"

namespace {
enum : uint16_t {
    CLIP_COMMAND_PENDING = 0x8000,
    CLIP_STATUS_PENDING = 0x8001,
};
enum : uint16_t {
    END_BAND_DONE = 0,
    END_BAND_RUN_COMMAND = 0x80,
    END_BAND_CALL_AGAIN = 0x42,
    END_BAND_WARNING = 0x40,
};

uint16_t page_end_state = CLIP_COMMAND_PENDING;
char host_command[256];

// The replay reads through a buffer of its own: the block buffer may hold the
// records of a compound path that is still open.
constexpr uint16_t REPLAY_CHUNK = 32;
SegmentRecord replay_records[REPLAY_CHUNK];

// Plots the complete records of each line block; a block of any size is read in
// chunks, and one cut short by the file's end has its complete records plotted
// before the replay ends.
void replay_spool() {
    const int16_t handle = file_open(FarPtr<const char>::near(spool_file.path), 0);
    if (handle <= 0) return;
    for (;;) {
        uint16_t header[2];
        if (file_read((uint16_t)handle, FarPtr<uint16_t>::near(header).as<uint8_t>(), sizeof header) != sizeof header)
            break;
        const bool lines = header[0] == SPOOL_TAG_LINES;
        uint16_t left = header[1];
        bool cut = false;
        while (left != 0 && !cut) {
            const uint16_t want = left < REPLAY_CHUNK ? left : REPLAY_CHUNK;
            const uint16_t bytes = (uint16_t)(want * sizeof(SegmentRecord));
            const int16_t got = file_read((uint16_t)handle, FarPtr<SegmentRecord>::near(replay_records).as<uint8_t>(), bytes);
            const uint16_t complete = got > 0 ? (uint16_t)((uint16_t)got / sizeof(SegmentRecord)) : 0;
            if (lines)
                for (uint16_t i = 0; i < complete; ++i) plot_segment(replay_records[i]);
            cut = got != (int16_t)bytes;
            left = (uint16_t)(left - want);
        }
        if (cut) break;
    }
    file_close((uint16_t)handle);
}

void plot_copy() {
    send_plotter_init();
    send_scaling_points();
    send_clip_window();
    send_user_scale();
    replay_spool();
    send_plot_end();
}

uint16_t page_done() {
    page_end_state = CLIP_COMMAND_PENDING;
    spool_delete_file();
    return END_BAND_DONE;
}

uint16_t ask_for_clipping() {
    SpoolFile& f = spool_file;
    // A page whose file could not be created has nothing to clip or plot; the
    // next page tries to create one again.
    if (f.handle <= 0) {
        f.handle = 0;
        return END_BAND_DONE;
    }
    file_close((uint16_t)f.handle);
    f.handle = 0;
    format_to_buffer(FarPtr<char>::near(host_command), FarPtr<const char>::near("SHAPECUT %s %d"),
                     FarPtr<const char>::near(f.path), (uint16_t)hpgl_settings.gap_tolerance);
    hpgl_info.host_command = FarPtr<char>::near(host_command).address();
    page_end_state = CLIP_STATUS_PENDING;
    return END_BAND_RUN_COMMAND;
}

uint16_t take_clipping_status() {
    const int16_t status = hpgl_info.host_command_status;
    if (status < 0 || status == 4) return page_done();
    if (status == 1 || status == 2) spool_file.warning = WARN_CLIPPER_STATUS_1_2;
    if (status == 3) spool_file.warning = WARN_CLIPPER_STATUS_3;
    page_end_state = hpgl_info.copies;
    return END_BAND_CALL_AGAIN;
}
}  // namespace

uint16_t hpgl_spool_end_band() {
    if (page_end_state == CLIP_COMMAND_PENDING) return ask_for_clipping();
    if (page_end_state == CLIP_STATUS_PENDING) return take_clipping_status();
    uint16_t& warning = spool_file.warning;
    if (warning != WARN_NONE) {
        const bool known = warning >= WARN_SEGMENTS_DROPPED && warning <= WARN_CLIPPER_STATUS_1_2;
        const uint16_t result = (uint16_t)(END_BAND_WARNING + (known ? warning : 1));
        warning = WARN_NONE;
        return result;
    }
    plot_copy();
    page_end_state = (uint16_t)(page_end_state - 1);
    if ((int16_t)page_end_state > 0) return END_BAND_CALL_AGAIN;
    return page_done();
}

void abandon_page_end() {
    page_end_state = CLIP_COMMAND_PENDING;
    spool_delete_file();
}

void release_spool_file() {
    SpoolFile& f = spool_file;
    if (f.handle > 0) file_close((uint16_t)f.handle);
    f.handle = 0;
    abandon_page_end();
}

// Whatever the abort, no spool file of the job stays open or on disk.
uint16_t hpgl_spool_close(uint16_t abort) {
    if (abort != 0) send_command("PUSPIN;");
    release_spool_file();
    channel_close(abort);
    return 0;
}
