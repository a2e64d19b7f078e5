/*
 * Builds each command as a small frame, sends it through lpt_send() and turns the numeric result
 * into a text pointer or nullptr. Plain commands end in plain_result(), which fetches the
 * recorder's own error text when the ERROR line is active; queries go on to read a reply, and the
 * two reset commands wait for the line to clear. The frame and both text buffers are shared
 * statics, so a caller must use or copy a returned text before the next command can overwrite it.
 */
#include "palette_commands.h"

#include "framework/far_memory.h"
#include "lpt_port.h"

const char NOT_READY_TEXT[] = "Digital Palette not ready";
char error_text[DP_REPLY_BYTES];
char reply_text[DP_REPLY_BYTES];

namespace {
const char TIMED_OUT_TEXT[] = "DEVICE TIMED OUT";
const char RESET_ERROR_TEXT[] = "RESET ERR";
constexpr uint16_t HEADER_BYTES = 5;
constexpr uint16_t LONGEST_DATA = 4;

// Holds one header and its data. send_frame() copies data_bytes without a test, so a command with
// more than LONGEST_DATA bytes needs a larger value there.
uint8_t frame[HEADER_BYTES + LONGEST_DATA];

// Builds the frame header (and data) and sends it in one transfer.
int16_t send_frame(const char* letters, uint16_t count, const uint8_t* data, uint16_t data_bytes, bool test_error) {
    frame[0] = 0x1B;
    frame[1] = (uint8_t)letters[0];
    frame[2] = (uint8_t)letters[1];
    // The count goes low byte first and may exceed data_bytes when the rest of the data follows in
    // a separate transfer.
    frame[3] = (uint8_t)count;
    frame[4] = (uint8_t)(count >> 8);
    for (uint16_t i = 0; i < data_bytes; ++i) frame[HEADER_BYTES + i] = data[i];
    return lpt_send(FarPtr<const uint8_t>::near(frame), (uint16_t)(HEADER_BYTES + data_bytes), test_error,
                    DP_SEND_TIMEOUT_TICKS);
}

// A result of 0 is checked too: lpt_send() tests the ERROR line before each strobe, so an error
// raised by the last byte shows only here.
const char* plain_result(int16_t r) { return r == LPT_NOT_READY ? NOT_READY_TEXT : check_device_error(); }

const char* plain(const char* letters, const uint8_t* data = nullptr, uint16_t n = 0) {
    return plain_result(send_frame(letters, n, data, n, true));
}
const char* plain_word(const char* letters, uint16_t value) {
    const uint8_t data[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    return plain(letters, data, 2);
}
const char* plain_pair(const char* letters, uint8_t a, uint8_t b) {
    const uint8_t data[2] = {a, b};
    return plain(letters, data, 2);
}

const char* query(const char* letters, const uint8_t* data, uint16_t n, const char* when_not_ready) {
    const int16_t r = send_frame(letters, n, data, n, true);
    if (r == LPT_NOT_READY) return when_not_ready;
    // The error is cleared without fetching its text, so the caller sees just a missing reply.
    if (r != 0) {
        clear_device_error();
        return nullptr;
    }
    return read_query_reply();
}

// CE and RE: sent while the ERROR line is expected to be active, then the line
// is given DP_FLUSH_COUNT polls to clear.
const char* reset_type(const char* letters, const char* when_not_ready) {
    // With the error test off, an active ERROR line cannot stop the send, and LPT_NOT_READY is the
    // one failure left.
    if (send_frame(letters, 0, nullptr, 0, false) == LPT_NOT_READY) return when_not_ready;
    for (uint16_t i = 0; i < DP_FLUSH_COUNT && lpt_error_state() != 0; ++i) {
    }
    return nullptr;
}
}  // namespace

const char* send_fn_command(uint8_t film) { return plain("FN", &film, 1); }
const char* send_se_command() {
    const uint8_t zeros[4] = {0, 0, 0, 0};
    return plain("SE", zeros, 4);
}
const char* send_hr_command(uint16_t width) { return plain_word("HR", width); }
const char* send_ll_command(uint16_t width) { return plain_word("LL", width); }
const char* send_ho_command(uint16_t value) { return plain_word("HO", value); }
const char* send_vr_command(uint16_t height) { return plain_word("VR", height); }
const char* send_vo_command(uint16_t offset) { return plain_word("VO", offset); }
const char* send_lu_command(uint8_t index, uint8_t value) { return plain_pair("LU", index, value); }
const char* send_cb_command(uint8_t index, uint8_t value) { return plain_pair("CB", index, value); }
const char* send_et_command(uint8_t index, uint8_t value) { return plain_pair("ET", index, value); }
const char* send_ld_command(uint8_t value) { return plain("LD", &value, 1); }
const char* send_ca_command(uint8_t film, const uint8_t* values) {
    const uint8_t data[4] = {film, values[0], values[1], values[2]};
    return plain("CA", data, 4);
}
const char* send_ec_command(uint8_t pass) { return plain("EC", &pass, 1); }
const char* send_te_command() { return plain("TE"); }
const char* send_ab_command() { return plain("AB"); }

const char* send_line_header(uint16_t count, uint16_t row) {
    const uint8_t data[2] = {(uint8_t)row, (uint8_t)(row >> 8)};
    // The count includes the two row bytes: for 80 packed bytes the header says 82, and the caller
    // still owes 80.
    return plain_result(send_frame("LE", (uint16_t)(count + 2), data, 2, true));
}

const char* send_ft_command(FarPtr<const uint8_t> table, uint16_t count, uint8_t slot) {
    // One more than the table, for the slot byte; the table itself follows directly from far
    // memory without passing through frame.
    int16_t r = send_frame("FT", (uint16_t)(count + 1), &slot, 1, true);
    if (r == 0) r = lpt_send(table, count, true, DP_SEND_TIMEOUT_TICKS);
    if (r == 0) return nullptr;
    return plain_result(r);
}

const char* send_io_query() { return query("IO", nullptr, 0, nullptr); }
const char* send_is_query() { return query("IS", nullptr, 0, nullptr); }
const char* send_ic_query() { return query("IC", nullptr, 0, nullptr); }
const char* send_ia_query(uint8_t film) { return query("IA", &film, 1, nullptr); }
// Unlike the other queries, this one returns a text when the recorder is not ready, so a result
// other than nullptr need not be a reply.
const char* send_if_query(uint8_t film) { return query("IF", &film, 1, TIMED_OUT_TEXT); }

const char* read_query_reply() {
    far_fill(FarPtr<uint8_t>::near((uint8_t*)reply_text), 0, DP_REPLY_BYTES);
    if (lpt_error_state() != 0) return nullptr;
    return read_reply_text(reply_text) ? reply_text : nullptr;
}

const char* check_device_error() {
    far_fill(FarPtr<uint8_t>::near((uint8_t*)error_text), 0, DP_REPLY_BYTES);
    if (lpt_error_state() == 0) return nullptr;
    // Must come before IE, which is sent with the error test on and would fail at its first byte
    // while the line is active.
    clear_device_error();
    if (send_ie_command()) return NOT_READY_TEXT;
    read_reply_text(error_text);
    // Returned even when the text is empty, because callers take a pointer other than nullptr as
    // failure.
    return error_text;
}

// Uses send_frame() directly: plain() would call check_device_error(), which itself calls this.
const char* send_ie_command() { return send_frame("IE", 0, nullptr, 0, true) != 0 ? NOT_READY_TEXT : nullptr; }
const char* clear_device_error() { return reset_type("CE", NOT_READY_TEXT); }
const char* send_reset_command() { return reset_type("RE", RESET_ERROR_TEXT); }

int16_t flush_command_parser() {
    static const uint8_t ESC = 0x1B;
    // An active ERROR line does not stop the run of ESC bytes; the first one that finds the
    // recorder not ready does.
    for (uint16_t i = 0; i < DP_FLUSH_COUNT; ++i)
        if (lpt_send(FarPtr<const uint8_t>::near(&ESC), 1, false, DP_FLUSH_TIMEOUT_TICKS) == LPT_NOT_READY)
            return LPT_NOT_READY;
    return 0;
}
