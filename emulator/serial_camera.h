// A film camera on a BIOS serial line (INT 14h functions 00h to 03h for COM1 and
// COM2) that photographs the CGA graphics screen, and the modem control registers
// (3FCh, 2FCh). Commands are lines ended by CR; each gets a scripted reply. At
// every "E" the camera adds the time to every lit pixel of the colour chosen by
// M1 to M3, so each frame of film holds one exposure image per colour: 200 lines,
// or 400 once "I" or "J" chose a field (screen line y goes to film line 2y, or
// 2y + 1). A start command ("S" or "D") begins the next frame, unless it repeats
// a start the camera refused.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bios.h"
#include "cga_video.h"
#include "machine.h"

namespace emu {

struct CameraReply {
    std::string text = "R";  // sent before the CR
    bool carriage_return = true;
    bool silent = false;     // no reply at all
    uint32_t delay_ticks = 0;  // the reply starts this many ticks after the command
};

class SerialCamera {
public:
    SerialCamera(Machine& m, const BiosClock& clock, const CgaVideo& screen);

    // The camera sits on COM1 (port 0, the default) or COM2 (port 1); the other
    // line has nothing attached (no CTS, DSR or data).
    void attach(int port) { port_ = port; }
    // The optics of some films turn the screen upside down: film line l gets
    // what the unmirrored camera would put on line lines - 1 - l.
    void set_mirror(bool on) { mirror_ = on; }

    // The reply to each command line (without its CR), numbered from 0.
    using Responder = std::function<CameraReply(const std::string& command, size_t index)>;
    void set_responder(Responder r) { responder_ = std::move(r); }
    // CTS and DSR low: the camera never says it is ready to take characters.
    void set_never_ready(bool on) { never_ready_ = on; }

    const std::vector<std::string>& commands() const { return commands_; }
    // The clock's tick count when each command's CR arrived.
    const std::vector<uint32_t>& command_ticks() const { return command_ticks_; }
    // Every byte sent to the camera, in order.
    const std::string& received() const { return received_; }
    // The line set-ups (AL of function 00h) by port, and the modem control writes.
    struct LineSetup {
        int port;
        uint8_t settings;
    };
    const std::vector<LineSetup>& setups() const { return setups_; }
    struct RegisterWrite {
        uint16_t port;
        uint8_t value;
    };
    const std::vector<RegisterWrite>& modem_control_writes() const { return mcr_writes_; }
    // What the camera could not do (an "E" outside a frame, with no colour
    // chosen or with the screen not in mode 6).
    const std::vector<std::string>& problems() const { return problems_; }

    // Total exposure per colour (0 red, 1 green, 2 blue), film line and column,
    // of a frame (the last one unless told).
    static constexpr int FILM_LINES = 400, FILM_COLUMNS = 640;
    size_t frames() const { return frames_.size(); }
    uint32_t exposure(int colour, int line, int x) const { return exposure(colour, line, x, frames() - 1); }
    uint32_t exposure(int colour, int line, int x, size_t frame) const {
        return frames_.at(frame).exposure[size_t(colour)][size_t(line) * FILM_COLUMNS + size_t(x)];
    }
    // 200, or 400 once a field was chosen.
    int frame_lines(size_t frame) const { return frames_.at(frame).interlaced ? 400 : 200; }
    // Characters sent back that the module has not taken yet.
    size_t pending_reply_characters() const { return out_.size(); }

private:
    void command_done(Machine& m);
    void expose(uint32_t time);
    bool ready() const { return !never_ready_; }

    const BiosClock& clock_;
    const CgaVideo& screen_;
    int port_ = 0;
    bool mirror_ = false;

    Responder responder_;
    bool never_ready_ = false;
    std::string line_, received_;
    std::vector<std::string> commands_, problems_;
    std::vector<uint32_t> command_ticks_;
    std::vector<LineSetup> setups_;
    std::vector<RegisterWrite> mcr_writes_;
    struct Pending {
        char c;
        uint32_t at_tick;
    };
    std::deque<Pending> out_;
    bool start_refused_ = false;  // the last command was a start the camera did not accept
    int colour_ = -1;  // 0..2 after M1..M3
    int field_ = -1;   // 0 after I, 1 after J
    struct Frame {
        bool interlaced = false;
        std::vector<uint32_t> exposure[3];
    };
    std::vector<Frame> frames_;
};

}  // namespace emu
