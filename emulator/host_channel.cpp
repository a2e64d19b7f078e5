/*
 * Hooks INT 2Fh and turns each accepted call into a ChannelCall built from the registers and the
 * memory at ES:BX. Written bytes also join one running stream that spans calls. The handler only
 * reads the registers, so it hands no result back through them.
 */
#include "host_channel.h"

#include <string>

namespace emu {

HostChannel::HostChannel(ModuleHost& host, uint16_t open_code, uint16_t write_code)
    : host_(host), open_code_(open_code), write_code_(write_code) {
    host_.machine().on_interrupt(0x2F, [this](Machine& m) { handle(m); });
}

// Swapping empties the stream for the next take, while the call records stay until clear().
std::vector<uint8_t> HostChannel::take_stream() {
    std::vector<uint8_t> s;
    s.swap(stream_);
    return s;
}

void HostChannel::clear() {
    calls_.clear();
    stream_.clear();
}

void HostChannel::handle(Machine& m) {
    const uint16_t ax = uint16_t(m.reg(Reg::ax));
    if (ax != open_code_ && ax != write_code_ && ax != uint16_t(write_code_ + 1))
        m.fault("INT 2Fh with unknown function " + std::to_string(ax));
    // The channel handler runs on the stack the host called the module with.
    if (m.reg(Reg::ss) != HOST_STACK_SEGMENT || m.reg(Reg::sp) != host_.stack_pointer_at_entry())
        m.fault("INT 2Fh raised on the module's stack, not the host's (SS:SP " + std::to_string(m.reg(Reg::ss)) +
                ":" + std::to_string(m.reg(Reg::sp)) + ")");
    ChannelCall c{};
    c.ax = ax;
    c.bx = uint16_t(m.reg(Reg::bx));
    c.cx = uint16_t(m.reg(Reg::cx));
    c.es = uint16_t(m.reg(Reg::es));
    if (ax == open_code_) {
        c.kind = ChannelCall::open;
        c.bytes = m.read(linear(c.es, c.bx), 6);
        for (int i = 0; i < 3; ++i) c.params[i] = uint16_t(c.bytes[2 * i] | c.bytes[2 * i + 1] << 8);
    } else if (ax == write_code_) {
        c.kind = ChannelCall::write;
        // The data must fit in one 64 KB segment: BX FFF0h with CX 10h just fits, CX 11h faults.
        if (uint32_t(c.bx) + c.cx > 0x10000) m.fault("channel write crosses the end of its segment");
        c.bytes = m.read(linear(c.es, c.bx), c.cx);
        stream_.insert(stream_.end(), c.bytes.begin(), c.bytes.end());
    } else {
        c.kind = ChannelCall::close;
    }
    calls_.push_back(std::move(c));
}

}  // namespace emu
