// The framework's side of the host contract, shown with the test-only fixture
// module: dispatch and argument words, DriverInfo's far address, the channel's
// registers and order, ChannelParams speed bits, and the faults the emulated PC
// must catch.
#include <gtest/gtest.h>

#include "emulator/driver_session.h"

namespace {
using emu::ChannelCall;
using emu::DriverSession;
using emu::EmulationFault;

const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/fixture.drv";

std::vector<uint8_t> words_le(std::initializer_list<int16_t> w) {
    std::vector<uint8_t> b;
    for (int16_t v : w) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return b;
}

TEST(FrameworkContract, OpenPublishesDriverInfoThroughTheOutPointer) {
    DriverSession s(FIXTURE);
    EXPECT_EQ(s.open(), 0);
    ASSERT_TRUE(s.has_info());
    EXPECT_EQ(s.info_far_address().segment, s.host().data_segment());
    const DriverInfo info = s.info();
    EXPECT_EQ(info.x_max, 99);
    EXPECT_EQ(info.y_max, -2);
    EXPECT_EQ(info.band_top, 99);
    s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), 3);
    EXPECT_EQ(s.machine().read8(s.info_address() + 0x2D), 3);
}

TEST(FrameworkContract, ChannelRegistersAndOrder) {
    DriverSession s(FIXTURE);
    s.open();
    s.close(0);
    s.open();
    s.close(7);
    const std::vector<ChannelCall>& c = s.channel().calls();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].kind, ChannelCall::open);
    EXPECT_EQ(c[0].ax, s.channel().open_code());
    EXPECT_EQ(c[0].cx, 0);
    EXPECT_EQ(c[0].es, s.host().data_segment()) << "ES:BX is the module's ChannelParams";
    EXPECT_EQ(c[0].params[0], 0);
    EXPECT_EQ(c[0].params[1], 0x060C) << "9600 baud when no speed was chosen";
    EXPECT_EQ(c[0].params[2], 54);
    EXPECT_EQ(c[1].kind, ChannelCall::write);
    EXPECT_EQ(c[1].ax, s.channel().write_code());
    EXPECT_EQ(c[1].cx, 7);
    EXPECT_EQ(std::string(c[1].bytes.begin(), c[1].bytes.end()), "fixture");
    EXPECT_EQ(c[2].kind, ChannelCall::close);
    EXPECT_EQ(c[2].ax, uint16_t(s.channel().write_code() + 1));
    EXPECT_EQ(c[2].bx, 0);
    EXPECT_EQ(c[5].bx, 7) << "the abort flag passes unchanged";
}

TEST(FrameworkContract, ChannelUsesTheHostsFunctionNumbers) {
    emu::MzImage image = emu::MzImage::load(FIXTURE);
    emu::ModuleHost host(image);
    emu::HostChannel channel(host, 0x1234, 0x4321);
    emu::HostBuffer out = host.allocate(4);
    host.call(0, {out.offset, out.segment, 0x1234, 0x4321});
    ASSERT_EQ(channel.calls().size(), 2u);
    EXPECT_EQ(channel.calls()[0].ax, 0x1234);
    EXPECT_EQ(channel.calls()[1].ax, 0x4321);
}

// Each open computes the line word afresh, so a change of speed between two
// opens never mixes two divisors.
TEST(FrameworkContract, SpeedBitsAtEachOpen) {
    struct Case {
        std::vector<int> speeds;  // option 1 values, one open after each
        std::vector<uint16_t> line_words;
    };
    const Case cases[] = {
        {{5}, {0x0780}},
        {{0}, {0x060C}},
        {{5, 0}, {0x0780, 0x060C}},
        {{2, 2}, {0x0630, 0x0630}},
    };
    for (const Case& k : cases) {
        DriverSession s(FIXTURE);
        for (size_t i = 0; i < k.speeds.size(); ++i) {
            s.set_option(1, uint16_t(k.speeds[i]));
            s.channel().clear();
            s.open();
            ASSERT_FALSE(s.channel().calls().empty());
            EXPECT_EQ(s.channel().calls()[0].params[1], k.line_words[i]) << "open " << i;
        }
    }
}

TEST(FrameworkContract, ArgumentWordsArriveInOrderAndResultInAx) {
    DriverSession s(FIXTURE);
    s.open();
    s.channel().clear();
    // The host leaves the direction flag set: the entry must clear it before
    // copying the words.
    EXPECT_EQ(s.call(10, {uint16_t(-3), 200, 7}), 204);
    EXPECT_EQ(s.channel().stream(), words_le({-3, 200, 7}));
}

TEST(FrameworkContract, FarPointersReachHostMemoryAndFarSegments) {
    DriverSession s(FIXTURE);
    s.open();
    s.channel().clear();
    s.image_row({1, 2, 3, 250});
    const std::vector<ChannelCall>& c = s.channel().calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].bytes, (std::vector<uint8_t>{2, 3, 4, 251}));
    EXPECT_NE(c[0].es, s.host().data_segment()) << "the buffer lies in a far segment";
    EXPECT_EQ(c[1].cx, 0) << "a count of 0 is passed on";
}

// Outside a job (before the first open, after an open that failed, after close)
// the guarded slots answer at once and send nothing; the configuration slots and
// the default routine behind unimplemented slots are not touched by the guard.
// The close after an open runs the kind's close whatever the open returned, once:
// a failed open leaves its undoing and its result to it.
TEST(FrameworkContract, JobGuard) {
    enum Before { never_opened, open_failed, closed };
    for (Before before : {never_opened, open_failed, closed}) {
        DriverSession s(FIXTURE);
        if (before == open_failed) {
            s.set_option(104, 5);
            EXPECT_EQ(s.open(), 5);
        } else if (before == closed) {
            s.open();
            EXPECT_EQ(s.close(0), 40) << "the fixture's close ran";
        }
        s.channel().clear();
        EXPECT_EQ(s.begin_band(), 1) << "a failed page, case " << before;
        EXPECT_EQ(s.end_band(), 0) << "the default routine answers, case " << before;
        EXPECT_EQ(s.call(10, {1, 2, 3}), 0) << "nothing drawn, case " << before;
        s.image_row({1, 2, 3, 4});
        EXPECT_TRUE(s.channel().calls().empty()) << "case " << before;
        if (before == open_failed) {
            EXPECT_EQ(s.close(1), 41) << "the kind's close runs after a failed open";
            ASSERT_EQ(s.channel().calls().size(), 1u);
            EXPECT_EQ(s.channel().calls()[0].kind, ChannelCall::close);
            EXPECT_EQ(s.channel().calls()[0].bx, 1) << "with the host's abort flag";
            s.channel().clear();
        }
        EXPECT_EQ(s.close(0), 0) << "no open since the last close, case " << before;
        EXPECT_EQ(s.close(1), 0) << "case " << before;
        EXPECT_TRUE(s.channel().calls().empty()) << "case " << before;

        s.set_option(104, 0);
        s.set_option(1, 5);
        EXPECT_EQ(s.open(), 0);
        EXPECT_EQ(s.channel().calls()[0].params[1], 0x0780) << "set_option ran outside the job";
        s.channel().clear();
        EXPECT_EQ(s.begin_band(), 0);
        EXPECT_EQ(s.call(10, {1, 2, 3}), 6) << "the job is open: the handler runs";
        EXPECT_EQ(s.channel().stream(), words_le({1, 2, 3}));
    }
}

// Two opens without a close: the job is the second open's, and one close ends it.
TEST(FrameworkContract, JobGuardFollowsTheLastOpen) {
    DriverSession s(FIXTURE);
    EXPECT_EQ(s.open(), 0);
    s.set_option(104, 3);
    EXPECT_EQ(s.open(), 3);
    s.channel().clear();
    EXPECT_EQ(s.call(10, {1, 2, 3}), 0) << "the failed second open leaves no job open";
    EXPECT_EQ(s.begin_band(), 1);
    EXPECT_TRUE(s.channel().calls().empty());
    EXPECT_EQ(s.close(0), 40);
    EXPECT_EQ(s.close(0), 0);
    EXPECT_EQ(s.channel().calls().size(), 1u);
}

TEST(FrameworkContract, StrayAccessNamesTheSlotAndAddress) {
    struct Case {
        uint16_t option, value;
        const char* what;
    };
    const Case cases[] = {
        {101, 0, "stray memory write"},              // past the module's data segment
        {103, 0x0002, "read-only memory at 01002"},  // the host's call trampoline
        {103, 0x3000, "stray memory write"},         // a host page holding no buffer
    };
    for (const Case& c : cases) {
        DriverSession s(FIXTURE);
        try {
            s.set_option(c.option, c.value);
            ADD_FAILURE() << "no fault for option " << c.option;
        } catch (const EmulationFault& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("slot 6"), std::string::npos) << m;
            EXPECT_NE(m.find(c.what), std::string::npos) << m;
        }
    }
}

TEST(FrameworkContract, RunawayCallStopsAtTheBudget) {
    DriverSession s(FIXTURE);
    s.host().set_budget(100000);
    try {
        s.set_option(100, 0);
        FAIL() << "no fault";
    } catch (const EmulationFault& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("slot 6"), std::string::npos) << m;
        EXPECT_NE(m.find("budget"), std::string::npos) << m;
    }
}

TEST(FrameworkContract, StackOverrunIsCaught) {
    DriverSession s(FIXTURE);
    EXPECT_NO_THROW(s.set_option(102, 4));
    EXPECT_THROW(s.set_option(102, 1000), EmulationFault);
}

}  // namespace
