#include "palette_config.h"

#include "filmrec/raster_core.h"
#include "framework/dos_file.h"
#include "framework/far_memory.h"
#include "palette_commands.h"

PaletteConfig palette_config;
uint16_t film_number;
uint16_t vertical_offset;

namespace {
constexpr uint16_t CONFIG_PATH_BYTES = 82;
constexpr uint16_t TABLE_PATH_BYTES = 40;
constexpr uint16_t TABLE_NAME_BYTES = 13;
const char CONFIG_NAME[] = "dpalette.cfg";

char config_directory[DP_DIRECTORY_BYTES];
bool config_directory_refused;
char film_directory[DP_DIRECTORY_BYTES];
char config_path[CONFIG_PATH_BYTES];
char table_path[TABLE_PATH_BYTES];

// Appends at most limit bytes of text (stopping at its NUL); false when the
// result would not fit size bytes with its NUL: a path is refused, not cut.
bool append(char* destination, uint16_t size, uint16_t& length, const char* text, uint16_t limit = 0xFFFF) {
    for (uint16_t i = 0; i < limit && text[i] != 0; ++i) {
        // One byte stays free for the NUL: with size 40, a length of 38 still takes a byte and 39
        // is refused.
        if (length + 1 >= size) return false;
        destination[length++] = text[i];
    }
    destination[length] = 0;
    return true;
}

int16_t open_for_reading(const char* path) { return file_open(FarPtr<const char>::near(path), 0); }

// Reads up to count bytes; the count read, or a negative DOS error. Closes.
int16_t read_and_close(int16_t handle, uint8_t* into, uint16_t count) {
    const int16_t n = file_read((uint16_t)handle, FarPtr<uint8_t>::near(into), count);
    file_close((uint16_t)handle);
    return n;
}
}  // namespace

void set_config_directory(FarPtr<const char> text) {
    for (uint16_t i = 0; i < DP_DIRECTORY_BYTES; ++i) {
        if (text.get(i) == 0) {
            far_string_copy(FarPtr<char>::near(config_directory), text);
            config_directory_refused = false;
            return;
        }
    }
    config_directory_refused = true;
}

int16_t download_film_table(const char* name, uint8_t slot) {
    uint16_t length = 0;
    table_path[0] = 0;
    if (!append(table_path, TABLE_PATH_BYTES, length, film_directory) ||
        !append(table_path, TABLE_PATH_BYTES, length, name, TABLE_NAME_BYTES))
        return -2;
    const int16_t handle = open_for_reading(table_path);
    if (handle < 0) return -2;
    // The band buffer carries the table; its contents are cleared before a page.
    band_buffer_used();
    const int16_t n = read_and_close(handle, band_buffer + 1, DP_FILM_TABLE_MAX_BYTES);
    if (n < 0) return -2;
    if (send_ft_command(FarPtr<const uint8_t>::near(band_buffer + 1), (uint16_t)n, slot)) return -1;
    far_fill(FarPtr<uint8_t>::near((uint8_t*)name), 0, TABLE_NAME_BYTES);
    return 0;
}

uint16_t download_film_tables() {
    for (uint8_t s = 0; s < DP_FILM_TABLE_SLOTS; ++s) {
        const char* name = palette_config.film_table_names[s];
        if (name[0] == 0) continue;
        if (download_film_table(name, s) != 0) return 1;
    }
    return 0;
}

uint16_t dpalette_load_config(int16_t& width, uint16_t& band_lines, int16_t& y_max, int16_t& status_out) {
    auto fail = [&](int16_t status) {
        status_out = status;
        return (uint16_t)1;
    };
    uint16_t path_length = 0, directory_length = 0;
    config_path[0] = film_directory[0] = 0;
    // The backslash and the 12-character file name take 13 of the 81 usable bytes, so a directory
    // of more than 68 characters fails here even though set_config_directory accepts up to 79.
    if (config_directory_refused || !append(config_path, CONFIG_PATH_BYTES, path_length, config_directory) ||
        !append(config_path, CONFIG_PATH_BYTES, path_length, "\\") ||
        !append(config_path, CONFIG_PATH_BYTES, path_length, CONFIG_NAME) ||
        !append(film_directory, DP_DIRECTORY_BYTES, directory_length, config_directory) ||
        !append(film_directory, DP_DIRECTORY_BYTES, directory_length, "\\"))
        return fail(2);
    int16_t handle = open_for_reading(config_path);
    if (handle < 0) {
        // With the file taken from the current directory, an empty film_directory makes the tables
        // come from there too.
        film_directory[0] = 0;
        handle = open_for_reading(CONFIG_NAME);
        if (handle < 0) return fail(2);
    }
    if (read_and_close(handle, (uint8_t*)&palette_config, DP_CONFIG_BYTES) < 0) return fail(2);
    if (download_film_tables() != 0) return fail(4);

    const char* camera = send_ic_query();
    if (!camera) return fail(2);
    // Flipping the top bit turns a reply of 0x85 into code 5, while 0x05 becomes 133 and fails the
    // range check that guards the camera_films index.
    const uint8_t code = (uint8_t)(camera[0] ^ 0x80);
    if (code >= DP_CAMERA_CODES) return fail(2);
    film_number = palette_config.camera_films[code];

    const char* film = send_ia_query((uint8_t)film_number);
    if (!film) return fail(2);
    const uint8_t a = (uint8_t)film[0], b = (uint8_t)film[1];
    if (b == 0) return fail(2);
    const uint32_t aspect = (uint32_t)a * 1000 / b;

    int16_t new_width = width;
    uint16_t new_band_lines = band_lines;
    // Both conditions must hold: a width of 4096 with max_width 2048 drops to 2048, but a width of
    // 2048 stays even when max_width is smaller.
    if (palette_config.max_width < new_width && new_width > 2048) {
        new_width = 2048;
        new_band_lines = 8;
    }
    const int32_t height = (int32_t)new_width * 1000 / (int32_t)aspect;
    // The height must fit int16_t: an aspect of 3/2 is 1500 and gives 1365 rows at width 2048,
    // while 1/255 is 3 and gives 682666, which is refused.
    if (height < 1 || height > 32767) return fail(2);
    width = new_width;
    band_lines = new_band_lines;
    y_max = (int16_t)height;
    vertical_offset = 0;
    return 0;
}
