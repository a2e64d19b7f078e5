/*
 * Walks the recorded events once with a single forward cursor and sorts them into commands and
 * exposures. Each round takes a handshake, tells the command's form by looking ahead, applies its
 * effect to the shared width, height, pass and row, then reads rows until the next handshake. The
 * width (0x14) has to come before the height (0x15), which sizes the exposure from both, and 0x06
 * hands the exposure over. Anything that does not fit throws.
 */
#include "port_recorder_decoder.h"

#include <stdexcept>
#include <string>

namespace decoders {
namespace {
using Event = emu::PortRecorderDevice::Event;

// The two probes answer false past the end, so looking ahead needs no length check. byte() has no
// such guard and is called only after byte_at().
struct Reader {
    const std::vector<Event>& e;
    size_t i = 0;
    bool byte_at(size_t k) const { return k < e.size() && !e[k].handshake; }
    bool handshake_at(size_t k) const { return k < e.size() && e[k].handshake; }
    uint8_t byte(size_t k) const { return e[k].byte; }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("port recorder event " + std::to_string(i) + ": " + what);
    }
    uint8_t next() {
        if (!byte_at(i)) fail("a byte expected");
        return e[i++].byte;
    }
};

// The 0xFF entry matches any byte; the decoder reads the mode from the same index, 2.
constexpr uint8_t MODE_BLOCK[9] = {0x00, 0x01, 0xFF, 0x03, 0x01, 0x00, 0x04, 0x01, 0x00};  // FF: the mode
}  // namespace

RecorderJob decode_port_recorder(const std::vector<Event>& events) {
    RecorderJob job;
    Reader r{events};
    int width = 0, height = 0, pass = 0, row = 0;
    bool exposing = false;
    emu::FilmExposure exposure;
    auto read_row = [&]() {
        std::vector<uint8_t> pixels;
        for (;;) {
            // A zero count is accepted only in the closing pair: 03 FF 02 00 00 00 gives three
            // dots of FF and two of 00.
            const uint8_t count = r.next(), value = r.next();
            if (count == 0 && value == 0) break;
            if (count == 0 || count > 249) r.fail("run count " + std::to_string(count));
            pixels.insert(pixels.end(), count, value);
        }
        if (!exposing) r.fail("a row outside an exposure");
        // Short rows are not padded: the decoded length must equal the width exactly.
        if (int(pixels.size()) != width) r.fail("a row of " + std::to_string(pixels.size()) + " dots");
        if (row >= height) r.fail("row " + std::to_string(row) + " beyond the announced height");
        std::copy(pixels.begin(), pixels.end(), exposure.planes[size_t(pass)].begin() + ptrdiff_t(row) * width);
        ++row;
        ++exposure.rows_received[size_t(pass)];
    };
    while (r.i < events.size()) {
        if (!r.handshake_at(r.i)) r.fail("a command without its handshake");
        ++r.i;
        // Also taken when the recording ends on a handshake; no command is recorded.
        if (!r.byte_at(r.i)) continue;  // a bare handshake: the probe at open
        RecorderCommand c{RecorderCommand::single};
        // The block is tried first, since its leading 00 would otherwise pass for a one-byte
        // opcode with rows behind it.
        bool block = r.handshake_at(r.i + 9);
        for (size_t k = 0; k < 9 && block; ++k)
            block = r.byte_at(r.i + k) && (MODE_BLOCK[k] == 0xFF || r.byte(r.i + k) == MODE_BLOCK[k]);
        if (block) {
            c = {RecorderCommand::mode_block, 0, r.byte(r.i + 2)};
            r.i += 10;
        } else if (r.byte_at(r.i) && r.byte_at(r.i + 1) && r.byte(r.i) == 1 && r.byte(r.i + 1) == 1 &&
                   r.handshake_at(r.i + 2)) {
            // Tested before the word form, which also starts with 01; the handshake in third place
            // tells them apart.
            c = {RecorderCommand::reset};
            r.i += 3;
        } else if (r.byte_at(r.i) && r.byte(r.i) == 1) {
            // 01 80 02 02 14 reads as lo 0x80, hi 0x02, opcode 0x14: a width of 640.
            ++r.i;
            const uint8_t lo = r.next();
            if (r.next() != 2) r.fail("a word command without its 02");
            const uint8_t hi = r.next();
            c = {RecorderCommand::word, r.next(), uint16_t(lo | hi << 8)};
        } else {
            c.opcode = r.next();
        }
        if (c.kind == RecorderCommand::word) {
            if (c.opcode == 0x14) width = c.value;
            if (c.opcode == 0x15) {
                height = c.value;
                exposure.start(width, height);
                exposing = true;
            }
            if (c.opcode == 0x08) {
                if (c.value > 2) r.fail("pass " + std::to_string(c.value));
                pass = c.value;
                // Each pass fills its own plane from the top again.
                row = 0;
            }
        } else if (c.kind == RecorderCommand::single && c.opcode == 0x06) {
            if (!exposing) r.fail("06 outside an exposure");
            job.exposures.push_back(exposure);
            exposing = false;
        }
        // Runs after the command took effect, so rows behind an 0x08 land in the pass it chose.
        while (r.byte_at(r.i)) {
            read_row();
            ++c.rows;
        }
        job.commands.push_back(c);
    }
    return job;
}

}  // namespace decoders
