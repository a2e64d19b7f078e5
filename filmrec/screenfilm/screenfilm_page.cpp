// Options, open, drawing into the band planes, the band spool, the page end with
// its prompts and copies, and close.
#include "framework/dos_file.h"
#include "framework/far_memory.h"
#include "screenfilm.h"

uint16_t com_index = 0, film_type = 0, line_mode = 1, status = 0, prompt_before_exposure = 0;
uint8_t band_planes[FILM_COLOURS * FILM_PLANE_BYTES];
uint8_t used_levels[FILM_COLOURS][FILM_LEVELS];
uint8_t work_buffer[SCREENFILM_WORK_BYTES];
int16_t plane_handles[FILM_COLOURS];

namespace {
constexpr int16_t PAGE_X_MAX = FILM_ROW_PIXELS - 1;
constexpr uint16_t PATH_BYTES = 16;
char plane_paths[FILM_COLOURS][PATH_BYTES];
ClipWindow clip;
int16_t image_x, image_y, image_width;
int16_t page_y_max;
// Something was drawn into the band since it was last cleared: a blank band is
// neither cleared again nor scanned row by row.
bool band_drawn;
bool serial_line_open;  // the open got as far as the camera's line

FarPtr<uint8_t> band_row(uint16_t colour, int16_t row) {
    return near_far(band_planes) + (uint16_t)(colour * FILM_PLANE_BYTES + (uint16_t)row * FILM_ROW_PIXELS);
}

void clear_band() {
    far_fill(near_far(band_planes), 0, sizeof band_planes);
    band_drawn = false;
}

void forget_plane(uint16_t c) {
    plane_handles[c] = 0;
    plane_paths[c][0] = 0;
}

// Closes and deletes the plane files this job made; what it never made (or
// already let go) is not touched, whoever holds that handle now.
void drop_plane_files() {
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) {
        if (plane_handles[c] > 0) {
            file_close((uint16_t)plane_handles[c]);
            file_delete(near_far((const char*)plane_paths[c]));
        }
        forget_plane(c);
    }
}

// What every page end leaves: empty band at the top of the page, empty files.
void end_page() {
    clear_band();
    screenfilm_info.band_top = page_y_max;
    screenfilm_info.band_bottom = (int16_t)(page_y_max - (FILM_BAND_ROWS - 1));
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) restart_spool_file((uint16_t)plane_handles[c], true);
}

// A blank band's rows all have the record of its first one, coded once; each
// is still its own write, as a drawn band's are.
uint16_t spool_blank_band() {
    const uint16_t size = build_spool_row_record(band_row(0, 0), FILM_ROW_PIXELS, near_far(work_buffer));
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) {
        used_levels[c][0] = 1;
        if (!append_spool_record_rows((uint16_t)plane_handles[c], near_far(work_buffer), size, FILM_BAND_ROWS)) {
            status = STATUS_PLANE_FILE;
            return 1;
        }
    }
    return 0;
}

// Each band row of each plane as one record behind the plane file's others.
uint16_t screenfilm_spool_band() {
    if (!band_drawn) return spool_blank_band();
    for (uint16_t c = 0; c < FILM_COLOURS; ++c)
        for (int16_t r = 0; r < FILM_BAND_ROWS; ++r)
            if (!append_spool_row((uint16_t)plane_handles[c], band_row(c, r), FILM_ROW_PIXELS, near_far(work_buffer),
                                  near_far(used_levels[c]))) {
                status = STATUS_PLANE_FILE;
                return 1;
            }
    return 0;
}
}  // namespace

void screenfilm_set_option(uint16_t number, uint16_t value) {
    switch (number) {
    case 0: com_index = (uint16_t)(value - 3); break;
    case 1:
        if (value < FILM_TYPE_COUNT) film_type = value;
        break;
    case 2:
        if (value < LINE_MODE_COUNT) line_mode = value;
        break;
    default: break;
    }
}

uint16_t screenfilm_open(FarPtr<FarAddress> out, uint16_t, uint16_t) {
    status = 0;
    serial_line_open = false;
    drop_plane_files();  // a second open without a close leaves no file or handle behind
    const LineMode& mode = LINE_MODES[line_mode];
    page_y_max = (int16_t)(mode.page_rows - 1);
    DriverInfo& info = screenfilm_info;
    info.resolution_scale = mode.resolution_scale;
    info.x_max = PAGE_X_MAX;
    info.y_max = page_y_max;
    info.aspect_x = mode.aspect_x;
    info.aspect_y = mode.aspect_y;
    info.band_top = page_y_max;
    info.band_bottom = (int16_t)(page_y_max - (FILM_BAND_ROWS - 1));
    info.work_area = near_far(work_buffer).address();
    info.work_area_size = SCREENFILM_WORK_BYTES;
    out.set(near_far(&screenfilm_info).address());  // the host has the record even when open fails

    // A failure stays the status, so the close reports it too; the close also
    // deletes the plane files made so far.
    if (com_index > 1) return status = STATUS_NO_SERIAL_PORT;
    serial_open(com_index);
    serial_line_open = true;
    clip = {0, 0, PAGE_X_MAX, page_y_max};
    build_exposure_tables();
    if (free_disk_bytes() < 1920ul * (uint16_t)mode.page_rows) return status = STATUS_DISK_FULL;
    bool created = true;
    for (uint16_t c = 0; c < FILM_COLOURS; ++c) {
        far_string_copy(near_far(plane_paths[c]), near_far("\\"));
        plane_handles[c] = file_create_unique(near_far(plane_paths[c]), 0);
        if (plane_handles[c] <= 0) created = false;
    }
    if (!created) return status = STATUS_PLANE_FILE;
    clear_band();
    return 0;
}

void screenfilm_set_clip(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    set_clip_window(near_far(&clip), x_min, y_min, x_max, y_max);
}

void screenfilm_span(int16_t x_left, int16_t x_right, int16_t y) {
    const DriverInfo& info = screenfilm_info;
    if (y < info.band_bottom || y > info.band_top) return;
    if (clip.x_max < x_left || clip.x_min > x_right) return;
    if (x_left < clip.x_min) x_left = clip.x_min;
    if (x_right > clip.x_max) x_right = clip.x_max;
    // The plane rows hold columns 0..639 only, whatever clip window the host set.
    if (x_left < 0) x_left = 0;
    if (x_right > PAGE_X_MAX) x_right = PAGE_X_MAX;
    if (x_right < x_left) return;
    const uint16_t n = (uint16_t)(x_right - x_left + 1);
    band_drawn = true;
    const uint8_t levels[FILM_COLOURS] = {level_lut[0][info.colour_red], level_lut[1][info.colour_green],
                                          level_lut[2][info.colour_blue]};
    for (uint16_t c = 0; c < FILM_COLOURS; ++c)
        far_fill(band_row(c, (int16_t)(info.band_top - y)) + (uint16_t)x_left, levels[c], n);
}

void screenfilm_fill_rect(int16_t x_left, int16_t y_low, int16_t x_right, int16_t y_high) {
    // Only the band's rows can draw anything; held to them, y_high = 32767 ends.
    const DriverInfo& info = screenfilm_info;
    const int16_t low = y_low > info.band_bottom ? y_low : info.band_bottom;
    const int16_t high = y_high < info.band_top ? y_high : info.band_top;
    for (int16_t y = low; y <= high; ++y) screenfilm_span(x_left, x_right, y);
}

void screenfilm_begin_image(int16_t x, int16_t y_top, int16_t width) {
    image_x = x;
    image_y = y_top;
    image_width = width;
}

void screenfilm_image_row(FarPtr<const uint8_t> row) {
    const DriverInfo& info = screenfilm_info;
    if (image_y >= info.band_bottom && image_y <= info.band_top) {
        // Pixels left of column 0 or right of 639 have no place in the planes.
        int32_t first = image_x < 0 ? -(int32_t)image_x : 0;
        int32_t last = (int32_t)image_width - 1;
        if ((int32_t)image_x + last > PAGE_X_MAX) last = PAGE_X_MAX - (int32_t)image_x;
        const int16_t band_line = (int16_t)(info.band_top - image_y);
        band_drawn = true;
        for (int32_t i = first; i <= last; ++i) {
            const uint16_t x = (uint16_t)(image_x + i);
            const uint16_t from = (uint16_t)(3 * i);
            for (uint16_t c = 0; c < FILM_COLOURS; ++c)
                band_row(c, band_line).set(x, row.get((uint16_t)(from + c)));
        }
    }
    --image_y;  // the host sends rows top down
}

uint16_t screenfilm_end_band() {
    DriverInfo& info = screenfilm_info;
    if (screenfilm_spool_band() != 0) {
        end_page();
        return 0;
    }
    if (info.band_bottom != 0) {
        info.band_top = (int16_t)(info.band_top - FILM_BAND_ROWS);
        info.band_bottom = (int16_t)(info.band_bottom - FILM_BAND_ROWS);
        if (info.band_bottom < 0) info.band_bottom = 0;
        if (band_drawn) clear_band();
        return 1;
    }
    info.band_top = page_y_max;
    info.band_bottom = (int16_t)(page_y_max - (FILM_BAND_ROWS - 1));

    // Film types 2 and 3 ask the operator before every exposure but a job's first.
    if (prompt_before_exposure) {
        if (show_message(OPERATOR_PROMPT_MESSAGE) == 1) {
            end_page();
            return 0;
        }
    } else if (film_type == 2 || film_type == 3) {
        prompt_before_exposure = 1;
    }
    for (;;) {
        const uint8_t taken = info.copies;
        info.copies = (uint8_t)(taken - 1);
        if (taken == 0) break;
        if (expose_page() != 0) break;
        if (prompt_before_exposure && info.copies != 0 && show_message(OPERATOR_PROMPT_MESSAGE) == 1) break;
        if (esc_pending()) break;
    }
    end_page();
    return 0;
}

uint16_t screenfilm_close(uint16_t abort) {
    uint16_t r = 0;
    // After an open that chose no serial line there is no camera to finish.
    if (abort != 0 && serial_line_open) r = camera_finish();
    drop_plane_files();
    return status != 0 ? status : r;
}
