// The vector modules' command sender: one formatted command, one channel write.
#include <gtest/gtest.h>

#include "emulator/driver_session.h"

namespace {

// Runs the fixture module's slots and compares the bytes that reach the emulated channel. A
// command is put in a host buffer, passed to slot 20 as a far pointer with four words, and read
// back from the channel stream.
const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/send-command-fixture.drv";

struct Sender {
    emu::DriverSession s{FIXTURE};
    Sender() {
        s.open();
        // Drops what open wrote, so the first command's stream holds only its own bytes.
        s.channel().clear();
    }
    std::string send(const std::string& format, std::vector<uint16_t> args) {
        s.host().reset_buffers();
        const emu::HostBuffer f = s.host().put_string(format);
        // The slot takes exactly four words, so missing ones are passed as zero.
        args.resize(4, 0);
        s.call(20, {f.offset, f.segment, args[0], args[1], args[2], args[3]});
        auto bytes = s.channel().take_stream();
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST(SendCommand, FormatsSignedWordsIntoOneWrite) {
    struct Case {
        std::string format;
        std::vector<uint16_t> args;
        std::string sent;
    } cases[] = {
        {"PUSPIN;", {}, "PUSPIN;"},
        {"PUSP%dPU;", {8}, "PUSP8PU;"},
        {"IP%d,%d,%d,%d;", {380, 110, 10380, 7510}, "IP380,110,10380,7510;"},
        {"PD%d,%d", {uint16_t(-5), 0x8000}, "PD-5,-32768"},
        {",%d,%d", {32767, 65535}, ",32767,-1"},
        {"", {}, ""},
    };
    Sender t;
    for (const Case& c : cases) {
        const size_t before = t.s.channel().calls().size();
        EXPECT_EQ(t.send(c.format, c.args), c.sent) << c.format;
        // Even the empty format makes one write, with a length of 0.
        ASSERT_EQ(t.s.channel().calls().size(), before + 1) << c.format;
        EXPECT_EQ(t.s.channel().calls().back().cx, c.sent.size()) << "no terminating zero is sent";
    }
}

TEST(SendCommand, UnknownPositionMarkerIsMinus32000) {
    Sender t;
    // Slot 21 runs straight after open, before any position has been sent.
    t.s.call(21, {});
    auto bytes = t.s.channel().take_stream();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PU-32000,-32000");
}

}  // namespace
