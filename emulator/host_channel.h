// The host's INT 2Fh output channel: answers the two function numbers given to
// driver_open (and write + 1 for close) and records every call and byte.
#pragma once
#include <cstdint>
#include <vector>

#include "module_host.h"

namespace emu {

struct ChannelCall {
    enum Kind { open, write, close } kind;
    uint16_t ax, bx, cx, es;
    std::vector<uint8_t> bytes;   // write: the bytes; open: the six ChannelParams bytes
    uint16_t params[3] = {0, 0, 0};  // open: ChannelParams words
};

class HostChannel {
public:
    static constexpr uint16_t DEFAULT_OPEN_CODE = 0xD500;
    static constexpr uint16_t DEFAULT_WRITE_CODE = 0xD502;

    explicit HostChannel(ModuleHost& host, uint16_t open_code = DEFAULT_OPEN_CODE,
                         uint16_t write_code = DEFAULT_WRITE_CODE);

    uint16_t open_code() const { return open_code_; }
    uint16_t write_code() const { return write_code_; }
    const std::vector<ChannelCall>& calls() const { return calls_; }
    // Every byte written since the last take, in order.
    const std::vector<uint8_t>& stream() const { return stream_; }
    std::vector<uint8_t> take_stream();
    void clear();

private:
    void handle(Machine& m);
    ModuleHost& host_;
    uint16_t open_code_, write_code_;
    std::vector<ChannelCall> calls_;
    std::vector<uint8_t> stream_;
};

}  // namespace emu
