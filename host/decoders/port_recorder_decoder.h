// Reads what the port recorder took (handshakes and bytes) back into commands
// and the planes of each exposure: after a handshake the ModeBlock (nine bytes
// and a handshake), the reset (01 01 and a handshake), a word command (01 lo 02
// hi opcode) or a one-byte opcode; bytes that follow a command without a
// handshake are CountedRun rows (count, value pairs ending with 00 00).
#pragma once
#include <cstdint>
#include <vector>

#include "emulator/film_exposure.h"
#include "emulator/port_recorder_device.h"

namespace decoders {

struct RecorderCommand {
    enum Kind { mode_block, single, word, reset } kind;
    uint8_t opcode = 0;   // single and word
    uint16_t value = 0;   // word: the value; mode_block: the mode
    int rows = 0;         // CountedRun rows that followed it
    bool operator==(const RecorderCommand&) const = default;
};

struct RecorderJob {
    std::vector<RecorderCommand> commands;
    std::vector<emu::FilmExposure> exposures;  // one per 06
};

// Throws std::runtime_error naming the event and what is wrong.
RecorderJob decode_port_recorder(const std::vector<emu::PortRecorderDevice::Event>& events);

}  // namespace decoders
