// "dpalette.cfg", the film tables it names, and the film and page height that
// the recorder's camera and the film's aspect give.
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

inline constexpr uint16_t DP_CONFIG_BYTES = 994;
inline constexpr uint16_t DP_FILM_TABLE_SLOTS = 19;
inline constexpr uint16_t DP_FILM_TABLE_MAX_BYTES = 2048;
inline constexpr uint16_t DP_CAMERA_CODES = 84;
inline constexpr uint16_t DP_DIRECTORY_BYTES = 80;

// The file's image, read unchanged.
struct __attribute__((packed)) PaletteConfig {
    uint8_t reserved_0[26];
    int16_t max_width;
    uint8_t reserved_1c[12];
    uint8_t ld_value;
    uint8_t et_values[3];
    uint8_t lu_values[3];
    uint8_t cb_values[3];
    uint8_t ca_values[60];  // three bytes a film 0..19
    char film_table_names[DP_FILM_TABLE_SLOTS][13];
    uint8_t reserved_165[553];
    uint8_t camera_films[DP_CAMERA_CODES];
};
static_assert(sizeof(PaletteConfig) == DP_CONFIG_BYTES);
static_assert(__builtin_offsetof(PaletteConfig, film_table_names) == 0x6E);
static_assert(__builtin_offsetof(PaletteConfig, camera_films) == 0x38E);

extern PaletteConfig palette_config;
extern uint16_t film_number;
extern uint16_t vertical_offset;

// Stores the directory of "dpalette.cfg"; a text that does not fit is refused,
// and the next open then fails rather than read another directory.
void set_config_directory(FarPtr<const char> text);

// 0, or 1 with the status in status_out (2 or 4). width and band_lines may be
// forced down, y_max is set from the film; on failure all three are kept.
uint16_t dpalette_load_config(int16_t& width, uint16_t& band_lines, int16_t& y_max, int16_t& status_out);
uint16_t download_film_tables();
int16_t download_film_table(const char* name, uint8_t slot);
