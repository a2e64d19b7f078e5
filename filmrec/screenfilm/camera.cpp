// The camera's serial line through the BIOS, its command framing with time-outs
// and retries, and the keyboard routines of the page loop and the prompts.
#include "filmrec/port_io.h"
#include "framework/far_memory.h"
#include "framework/interrupts.h"
#include "framework/timer.h"
#include "screenfilm.h"

namespace {
constexpr uint16_t CAMERA_TRIES = 3;
constexpr uint16_t COMMAND_BYTES = 8;   // letter, up to 5 digits, CR, NUL
constexpr uint16_t REPLY_KEPT = 15;     // characters of a reply line; the rest is dropped
constexpr uint16_t TICKS_PER_SECOND = 18;
constexpr uint8_t LINE_SETTINGS = 0x5A;  // 300 baud, even parity, 1 stop bit, 7 data bits
constexpr uint8_t DTR_AND_RTS = 0x03;
constexpr uint8_t DATA_READY = 0x01, LINE_TIME_OUT = 0x80;
constexpr uint8_t HOLDING_EMPTY = 0x20, TRANSMITTER_EMPTY = 0x40;
constexpr uint8_t CLEAR_TO_SEND = 0x10, DATA_SET_READY = 0x20;
constexpr uint16_t ESC = 0x1B;

uint16_t serial_port;
char command[COMMAND_BYTES];
char reply[REPLY_KEPT + 1];

void serial(uint8_t function, uint8_t al = 0) {
    interrupt_regs.ax = (uint16_t)(function << 8 | al);
    interrupt_regs.dx = serial_port;
    interrupt_14();
}

// Chosen by the port option, not from the BIOS's table of port addresses.
void raise_dtr_and_rts() {
    const uint16_t modem_control = serial_port == 0 ? 0x3FC : 0x2FC;
    port_out(modem_control, DTR_AND_RTS);
}

uint8_t line_status() { return (uint8_t)(interrupt_regs.ax >> 8); }
uint8_t modem_status() { return (uint8_t)interrupt_regs.ax; }

// 0 when nothing is waiting (a received NUL looks the same).
uint8_t serial_poll_char() {
    raise_dtr_and_rts();
    serial(0x03);
    if (!(line_status() & DATA_READY) || (line_status() & LINE_TIME_OUT)) return 0;
    serial(0x02);
    return (uint8_t)interrupt_regs.ax;
}

// A camera that holds both CTS and DSR low gets nothing: the character is dropped.
void serial_put_char(uint8_t c) {
    serial(0x03);
    if (!(modem_status() & (CLEAR_TO_SEND | DATA_SET_READY))) return;
    do serial(0x03);
    while (!(line_status() & (HOLDING_EMPTY | TRANSMITTER_EMPTY)));
    serial(0x01, c);
}

uint16_t classify_reply(char first) {
    switch (first) {
    case 'R':
    case 'V': return 0;
    case '0':
    case '1': return 4;
    case '2':
    case '4':
    case '5': return 2;
    default: return 3;
    }
}

// Collects the reply line until its CR or the time-out, then classifies it by its
// first character. The clock follows midnight, so a time-out never lasts a day.
uint16_t read_camera_reply(int16_t seconds) {
    uint32_t now;
    WaitClock clock = WaitClock::start(now);
    const uint32_t deadline = now + (uint32_t)(int32_t)(int16_t)(TICKS_PER_SECOND * seconds);
    uint16_t length = 0;
    while (now < deadline) {
        const uint8_t c = serial_poll_char();
        if (c == '\r') break;
        if (c != 0 && length < REPLY_KEPT) reply[length++] = (char)c;
        now = clock.now();
    }
    reply[length] = 0;
    return classify_reply(reply[0]);
}
}  // namespace

void serial_open(uint16_t port) {
    serial_port = port;
    serial(0x00, LINE_SETTINGS);
    raise_dtr_and_rts();
}

void format_decimal(FarPtr<char> destination, int16_t n) {
    int16_t d = 10000;
    while (n < d) d = (int16_t)(d / 10);
    uint16_t at = 0;
    while (d > 0) {
        const int16_t digit = (int16_t)(n / d);
        n = (int16_t)(n - digit * d);
        destination.set(at++, (char)('0' + digit));
        d = (int16_t)(d / 10);
    }
    destination.set(at, 0);
}

uint16_t camera_command(char letter, int16_t argument) {
    uint16_t length;
    int16_t seconds;
    const FarPtr<char> text = near_far(command);
    command[0] = letter;
    if (letter == 'E') {
        format_decimal(text + 1, argument);
        far_string_append(text, near_far("\r"));
        length = far_string_length(text);
        seconds = (int16_t)(argument / 3 + 15);
    } else if (letter == 'M') {
        command[1] = (char)('0' + argument);
        command[2] = '\r';
        command[3] = 0;
        length = 3;
        seconds = 60;
    } else {
        command[1] = '\r';
        command[2] = 0;
        length = 2;
        seconds = 3;
    }
    uint16_t r = 3;
    for (uint16_t attempt = 0; attempt < CAMERA_TRIES; ++attempt) {
        while (serial_poll_char() != 0) {
        }  // a late reply of an earlier try
        for (uint16_t i = 0; i < length; ++i) serial_put_char((uint8_t)command[i]);
        r = read_camera_reply(seconds);
        if (r == 0) return 0;
    }
    return r;
}

uint16_t get_key() {
    interrupt_regs.ax = 0x0000;
    interrupt_16();
    const uint16_t key = interrupt_regs.ax;
    return (key & 0xFF) != 0 ? (uint16_t)(key & 0xFF) : key;
}

// Every waiting key is taken, Esc or not.
uint16_t esc_pending() {
    uint16_t result = 0;
    while (key_waiting())
        if (get_key() == ESC) result = 1;
    return result;
}
