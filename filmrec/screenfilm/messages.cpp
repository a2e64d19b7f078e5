// Operator prompts from the message file init.err, shown with BIOS teletype
// output; three fixed texts stand in when the file or the line is missing.
#include "framework/dos_file.h"
#include "framework/far_memory.h"
#include "framework/format.h"
#include "framework/interrupts.h"
#include "screenfilm.h"

namespace {
constexpr uint16_t MESSAGE_FILE_MAX = 3000;
constexpr uint16_t READ_DENY_NONE = 0x40;
constexpr uint8_t BRIGHT_WHITE = 0x0F;
constexpr uint16_t ESC = 0x1B;
const char MESSAGE_FILE[] = "init.err";
const char NOT_FOUND_TEXT[] = "(A0001) Cannot read message. 'init.err' not found\n\r";
const char TOO_BIG_TEXT[] = "(A0002) Cannot read error message. Init.err too big\n\r";
const char NO_LINE_TEXT[] = "(A0003) Cannot find message in Init.err\n\r";
const char BLANKS[] = "                                              ";  // 46
static_assert(sizeof BLANKS == 46 + 1);

void screen_put_char(uint16_t c) {
    interrupt_regs.ax = (uint16_t)(0x0E00 | (c & 0xFF));
    interrupt_regs.bx = BRIGHT_WHITE;
    interrupt_10();
}

template <class... A> void screen_printf(FarPtr<const char> format, A... args) {
    output_sink = screen_put_char;
    format_output(format, args...);
}

// The text of line n of the `length` bytes in the buffer (NUL behind them), or
// null when the text has fewer than n line ends. The line is cut at its CR; the
// word before its first blank is not part of the text.
FarPtr<const char> find_line(uint16_t n, uint16_t length) {
    const char* text = (const char*)work_buffer;
    uint16_t at = 0, count = 0;
    while (count < n && text[at] != 0) {
        if (text[at] == '\r') {
            ++count;
            // The byte after the CR (its LF) is skipped whatever it is, but never
            // past the bytes read: a CR at the very end starts an empty line.
            at = (uint16_t)(at + 2);
            if (at > length) at = length;
        } else {
            ++at;
        }
    }
    if (count != n) return {};
    char* line = (char*)work_buffer + at;
    uint16_t end = 0;
    while (line[end] != '\r' && line[end] != 0) ++end;
    line[end] = 0;
    uint16_t blank = 0;
    while (line[blank] != ' ' && line[blank] != 0) ++blank;
    return near_far((const char*)(line[blank] == ' ' ? line + blank + 1 : line + blank));
}

FarPtr<const char> message_text(uint16_t n) {
    work_buffer[0] = 0;
    const int16_t handle = file_open(near_far(MESSAGE_FILE), READ_DENY_NONE);
    if (handle < 0) return near_far(NOT_FOUND_TEXT);
    int16_t got = file_read((uint16_t)handle, near_far(work_buffer), MESSAGE_FILE_MAX);
    file_close((uint16_t)handle);
    if (got == (int16_t)MESSAGE_FILE_MAX) return near_far(TOO_BIG_TEXT);
    if (got < 0) got = 0;  // a failed read is taken as an empty file
    work_buffer[got] = 0;
    const FarPtr<const char> line = find_line(n, (uint16_t)got);
    return line.is_null() ? near_far(NO_LINE_TEXT) : line;
}
}  // namespace

uint16_t show_message(uint16_t n) {
    const FarPtr<char> text = near_far((char*)work_buffer);
    far_string_copy(text, message_text(n));
    const int16_t length = (int16_t)far_string_length(text);
    for (int16_t i = 0; i < length - 1; ++i)
        if (work_buffer[i] == '\\' && work_buffer[i + 1] == 'n') {
            work_buffer[i] = '\n';
            work_buffer[i + 1] = '\r';
        }
    screen_printf(near_far("%s\r"), text);
    const uint16_t key = get_key();
    screen_printf(near_far("%s\n\r"), near_far(BLANKS));
    return key == ESC ? 1 : 0;
}
