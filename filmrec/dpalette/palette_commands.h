// The Digital Palette's command frames: ESC, two letters, a 16-bit data count
// and the data. A command either succeeds (nullptr) or fails with an error
// text; a query yields its reply text or no reply (nullptr).
#pragma once
#include <stdint.h>

#include "framework/far_ptr.h"

inline constexpr uint16_t DP_FLUSH_COUNT = 4200;
extern const char NOT_READY_TEXT[];  // "Digital Palette not ready"

extern char error_text[];  // the recorder's last error text
extern char reply_text[];  // the last query reply

const char* send_fn_command(uint8_t film);
const char* send_se_command();
const char* send_hr_command(uint16_t width);
const char* send_ll_command(uint16_t width);
const char* send_ho_command(uint16_t value);
const char* send_vr_command(uint16_t height);
const char* send_vo_command(uint16_t offset);
const char* send_lu_command(uint8_t index, uint8_t value);
const char* send_cb_command(uint8_t index, uint8_t value);
const char* send_et_command(uint8_t index, uint8_t value);
const char* send_ld_command(uint8_t value);
// film, then the film's three configuration bytes
const char* send_ca_command(uint8_t film, const uint8_t* values);
const char* send_ec_command(uint8_t pass);
const char* send_te_command();
const char* send_ab_command();
// The header of an LE frame; the caller sends the count packed bytes after it.
const char* send_line_header(uint16_t count, uint16_t row);
const char* send_ft_command(FarPtr<const uint8_t> table, uint16_t count, uint8_t slot);

const char* send_io_query();
const char* send_is_query();
const char* send_ic_query();
const char* send_ia_query(uint8_t film);
const char* send_if_query(uint8_t film);

const char* check_device_error();
const char* clear_device_error();
const char* send_reset_command();
const char* send_ie_command();
const char* read_query_reply();
int16_t flush_command_parser();
