/*
 * Answers INT 14h calls as the BIOS would and turns the bytes sent into film exposures. The
 * interrupt handler gathers bytes until a CR, then command_done() updates the film state, passes
 * "E" commands to expose() and asks the responder for a reply. Replies wait in a queue stamped
 * with the clock tick at which they become readable, and function 02h drains it. A start command
 * must come before a filter or field choice, because it resets both.
 */
#include "serial_camera.h"

#include <cctype>

namespace emu {
namespace {
constexpr uint8_t DATA_READY = 0x01, HOLDING_EMPTY = 0x20, TRANSMITTER_EMPTY = 0x40, TIME_OUT = 0x80;
constexpr uint8_t CTS = 0x10, DSR = 0x20, DCD = 0x80;
// SCREEN_COLUMNS is also the film's row stride in expose(), so it must stay equal to FILM_COLUMNS,
// which exposure() reads with.
constexpr int SCREEN_LINES = 200, SCREEN_COLUMNS = 640;

}  // namespace

SerialCamera::SerialCamera(Machine& m, const BiosClock& clock, const CgaVideo& screen)
    : clock_(clock), screen_(screen) {
    // These handlers and the one below capture this, so the camera must stay at its address while
    // the machine can still run them.
    for (uint16_t reg : {uint16_t(0x3FC), uint16_t(0x2FC)})
        m.on_port_out(reg, [this](uint16_t p, uint8_t v) { mcr_writes_.push_back({p, v}); });
    m.on_interrupt(0x14, [this](Machine& mm) {
        const uint32_t dx = mm.reg(Reg::dx);
        if (dx > 1) mm.fault("INT 14h for serial port " + std::to_string(dx));
        const bool attached = int(dx) == port_;
        const uint8_t function = uint8_t(mm.reg(Reg::ax) >> 8), al = uint8_t(mm.reg(Reg::ax));
        // Only the front of the queue is tested, so a prompt reply waits behind an earlier delayed
        // one.
        const bool data = attached && !out_.empty() && out_.front().at_tick <= clock_.ticks();
        const uint8_t line = uint8_t(HOLDING_EMPTY | TRANSMITTER_EMPTY | (data ? DATA_READY : 0));
        const uint8_t modem = attached && ready() ? uint8_t(CTS | DSR | DCD) : 0;
        switch (function) {
            case 0x00:
                setups_.push_back({int(dx), al});
                // Line status goes in AH and modem status in AL: a ready camera with nothing to
                // read gives 60B0h.
                mm.set_reg(Reg::ax, uint32_t(line << 8 | modem));
                break;
            case 0x01:
                if (attached) {
                    received_ += char(al);
                    if (al == '\r') command_done(mm);
                    else line_ += char(al);
                }
                // The line status was computed before command_done() ran, so a reply queued by
                // this very CR shows as data ready from the next call on.
                mm.set_reg(Reg::ax, uint32_t(line << 8 | al));
                break;
            case 0x02:
                if (!data) {  // the BIOS gives up waiting
                    mm.set_reg(Reg::ax, uint32_t(TIME_OUT << 8));
                } else {
                    const char c = out_.front().c;
                    out_.pop_front();
                    // The cast keeps a character of 80h or more from sign-extending into AH. 'R'
                    // returns 6052h.
                    mm.set_reg(Reg::ax, uint32_t((line & ~DATA_READY) << 8 | uint8_t(c)));
                }
                break;
            case 0x03: mm.set_reg(Reg::ax, uint32_t(line << 8 | modem)); break;
            default: mm.fault("INT 14h function " + std::to_string(function));
        }
    });
}

// The film state changes before the responder is asked, so a command takes effect even if its
// reply is a refusal or silence. While a start is handled, start_refused_ still describes the
// command before it; any command that is not a start clears it.
void SerialCamera::command_done(Machine&) {
    const std::string command = line_;
    line_.clear();
    const size_t index = commands_.size();
    commands_.push_back(command);
    command_ticks_.push_back(clock_.ticks());
    if (!command.empty()) {
        const char letter = command[0];
        const std::string argument = command.substr(1);
        if (letter == 'S' || letter == 'D') {
            // The module sends a start again only when the camera did not accept
            // it: that retry stays on the same frame. Any other start advances
            // the film, whether the last frame was exposed or left blank.
            if (frames_.empty() || !start_refused_) {
                frames_.emplace_back();
                // Room for 400 lines is made at once, since a field can only be chosen after the
                // start.
                for (auto& e : frames_.back().exposure) e.assign(size_t(FILM_LINES) * FILM_COLUMNS, 0);
            }
            frames_.back().interlaced = false;
            colour_ = field_ = -1;
        } else if (letter == 'M' && argument.size() == 1 && argument[0] >= '1' && argument[0] <= '3') colour_ = argument[0] - '1';
        else if (letter == 'M') colour_ = -1;
        else if (letter == 'I' || letter == 'J') {
            field_ = letter == 'I' ? 0 : 1;
            if (!frames_.empty()) frames_.back().interlaced = true;
        }
        else if (letter == 'E') {
            uint32_t time = 0;
            // A character that is not a digit counts as 0, so a leading blank is harmless: " 30"
            // gives 30.
            for (char c : argument) time = time * 10 + uint32_t(std::isdigit((unsigned char)c) ? c - '0' : 0);
            expose(time);
        }
    }
    const CameraReply reply = responder_ ? responder_(command, index) : CameraReply{};
    // What the module takes as a refusal: no answer within the start's 3 s, or
    // one that does not begin with R or V.
    constexpr uint32_t START_TIME_OUT_TICKS = 3 * 18;
    const bool start = !command.empty() && (command[0] == 'S' || command[0] == 'D');
    // The limit is 54 ticks: a delay of 53 can still be accepted, 54 is refused, though the late
    // reply is queued all the same.
    start_refused_ = start && (reply.silent || reply.delay_ticks >= START_TIME_OUT_TICKS || reply.text.empty() ||
                               (reply.text[0] != 'R' && reply.text[0] != 'V'));
    if (reply.silent) return;
    const uint32_t at = clock_.ticks() + reply.delay_ticks;
    for (char c : reply.text) out_.push_back({c, at});
    if (reply.carriage_return) out_.push_back({'\r', at});
}

void SerialCamera::expose(uint32_t time) {
    if (screen_.mode() != CgaVideo::GRAPHICS_640) {
        problems_.push_back("E" + std::to_string(time) + " with the screen in mode " + std::to_string(screen_.mode()));
        return;
    }
    if (frames_.empty()) {
        problems_.push_back("E" + std::to_string(time) + " before a start command");
        return;
    }
    if (colour_ < 0) {
        problems_.push_back("E" + std::to_string(time) + " with no colour filter chosen");
        return;
    }
    Frame& frame = frames_.back();
    std::vector<uint32_t>& film = frame.exposure[size_t(colour_)];
    const std::vector<uint8_t> memory = screen_.memory();  // one photograph of the whole screen
    for (int y = 0; y < SCREEN_LINES; ++y) {
        int line = frame.interlaced ? 2 * y + field_ : y;
        if (mirror_) line = (frame.interlaced ? 400 : 200) - 1 - line;
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            if (CgaVideo::lit_in(memory, x, y)) film[size_t(line) * SCREEN_COLUMNS + size_t(x)] += time;
    }
}

}  // namespace emu
