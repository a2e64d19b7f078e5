// The filmrec module against the port recorder model on its parallel and
// serial ports: command bytes, CountedRun rows, handshakes and their time-outs,
// and pages decoded from what the recorder took.
#include <gtest/gtest.h>

#include "emulator/driver_session.h"
#include "emulator/port_recorder_device.h"
#include "film_test_support.h"
#include "host/decoders/port_recorder_decoder.h"

namespace {
using Bytes = std::vector<uint8_t>;
using decoders::RecorderCommand;
// Indexed by the value of the module's option 0: entries 0 to 2 are parallel ports, 3 and 4 serial
// ones. The order is part of the tests, because Rig hands the same number to the module and to
// this table.
const uint16_t PORTS[5] = {0x3BC, 0x378, 0x278, 0x3F8, 0x2F8};

// One module session with a recorder listening on the chosen port. The session must be declared
// before the device, since members are built in declaration order and the device takes the
// session's machine and clock. The port indexes PORTS unchecked, so it must be 0 to 4.
struct Rig {
    emu::DriverSession s{std::string(DRIVER_DIR) + "/filmrec.drv"};
    uint16_t port_option;
    emu::PortRecorderDevice dev;
    explicit Rig(uint16_t port = 1) : port_option(port), dev(s.machine(), s.clock(), PORTS[port]) {}

    // Options go in before the open, which reads them. The constructor sets none, so a test that
    // needs other options, or none, sets them itself and calls s.open().
    uint16_t open(uint16_t resolution = 0) {
        s.set_option(0, port_option);
        s.set_option(1, resolution);
        return s.open();
    }
    host::JobResult run(const host::PageFile& job) { return film::run_pages(s, job); }
    decoders::RecorderJob decoded() const { return decoders::decode_port_recorder(dev.events()); }
};

// A 16-bit operand goes out low byte first, behind 01, then its high byte behind 02, and the
// command byte comes last. 2731 is 0x0AAB, so word(0x13, 2731) gives 01 AB 02 0A 13.
Bytes word(uint8_t op, uint16_t v) { return {0x01, uint8_t(v), 0x02, uint8_t(v >> 8), op}; }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST(Filmrec, PageSetupBytesByRecorderMode) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> options;
        Bytes setup;
    };
    // Heights are two thirds of the width, rounded: 4096 gives 2731 and 2048 gives 1365. Commands
    // 14 and 15 carry 2048 and 1365 in both modes; the first case spells 14 out as bytes, equal to
    // word(0x14, 2048).
    const std::vector<Case> cases = {
        {"option 1 = 2 alone: mode 1, 4096 x 2731", {{1, 2}},
         cat({{0x00, 0x01, 0x01, 0x03, 0x01, 0x00, 0x04, 0x01, 0x00}, {0x05}, word(0x10, 0), word(0x11, 0),
              word(0x12, 4096), word(0x13, 2731), {0x01, 0x00, 0x02, 0x08, 0x14}, word(0x15, 1365)})},
        {"options 1 = 2, 2 = 0: mode 0, 2048 x 1365", {{1, 2}, {2, 0}},
         cat({{0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x04, 0x01, 0x00}, {0x05}, word(0x10, 0), word(0x11, 0),
              word(0x12, 2048), word(0x13, 1365), word(0x14, 2048), word(0x15, 1365)})},
    };
    for (const Case& c : cases) {
        Rig r;
        r.s.set_option(0, 1);
        for (auto [n, v] : c.options) r.s.set_option(n, v);
        ASSERT_EQ(r.s.open(), 0) << c.what;
        EXPECT_TRUE(r.dev.events().size() == 1 && r.dev.events()[0].handshake) << c.what << ": the probe sends nothing";
        EXPECT_EQ(r.s.begin_band(), 0) << c.what;
        EXPECT_EQ(r.dev.bytes(), c.setup) << c.what;
        // One handshake for the probe, two around the mode block, and one for each of the seven
        // commands 05 and 10 to 15.
        EXPECT_EQ(r.dev.handshakes(), 1 + 2 + 7) << c.what;
    }
}

// The first row of a band, as the recorder took it after the pass's 08 and 0B.
TEST(Filmrec, RowsAreSentAsCountedRuns) {
    struct Case {
        const char* what;
        uint16_t resolution;
        std::vector<std::pair<int, int>> runs;  // (count, red value) from column 0; the rest stays 0
        Bytes sent;
    };
    // The worst case for run coding: 512 runs of one byte become 1024 bytes, plus the closing pair
    // of zeros.
    std::vector<std::pair<int, int>> alternating;
    Bytes alternating_sent;
    for (int x = 0; x < 512; ++x) {
        alternating.push_back({1, x % 2 ? 7 : 8});
        alternating_sent.insert(alternating_sent.end(), {1, uint8_t(x % 2 ? 7 : 8)});
    }
    alternating_sent.insert(alternating_sent.end(), {0, 0});
    // Long runs are cut at columns 249 and 497. From offset 0, 600 bytes split as 249 + 248 + 103;
    // from offset 1, as 248 + 248 + 104. The 512-byte rows fill the width and so end with 0, 0;
    // the 600-byte cases run at width 4096 and list just the start of their row.
    const std::vector<Case> cases = {
        {"512 bytes of one value", 0, {{512, 9}}, {249, 9, 248, 9, 15, 9, 0, 0}},
        {"every byte differs from its neighbours", 0, alternating, alternating_sent},
        {"a last run of 255", 0, {{500, 3}, {12, 255}}, {249, 3, 248, 3, 3, 3, 12, 255, 0, 0}},
        {"600 equal bytes from offset 0", 2, {{600, 4}},
         {249, 4, 248, 4, 103, 4}},
        {"600 equal bytes from offset 1", 2, {{1, 1}, {600, 4}},
         {1, 1, 248, 4, 248, 4, 104, 4}},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_EQ(r.open(c.resolution), 0);
        ASSERT_EQ(r.s.begin_band(), 0);
        film::draw_top_row(r.s, c.runs);
        // Drops the probe and set-up bytes, so that index 0 below is the first byte of the pass.
        r.dev.clear_record();
        ASSERT_EQ(r.s.end_band(), 1);
        const Bytes b = r.dev.bytes();
        const uint16_t y_max = uint16_t(r.s.info().y_max);
        // Two word commands of five bytes each make the 10. The size must be asserted first,
        // because the iterators below would otherwise run past the end.
        ASSERT_GE(b.size(), 10 + c.sent.size()) << c.what;
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), cat({word(0x08, 0), word(0x0B, y_max)})) << c.what;
        EXPECT_EQ(Bytes(b.begin() + 10, b.begin() + 10 + ptrdiff_t(c.sent.size())), c.sent) << c.what;
    }
}

// The strongest check, on both kinds of port: what the recorder rebuilt equals
// the page drawn, and both ports carry the same commands.
TEST(Filmrec, ExposedPageEqualsThePageDrawnOnParallelAndSerialPorts) {
    std::vector<decoders::RecorderJob> jobs;
    for (uint16_t port : {uint16_t(1), uint16_t(3)}) {
        Rig r(port);
        ASSERT_EQ(r.open(0), 0);
        const int y_max = r.s.info().y_max;
        ASSERT_EQ(y_max, 341);
        const host::PageFile job = film::test_page(512, y_max, 2);
        const host::JobResult result = r.run(job);
        EXPECT_EQ(result.passes.back().end_result, 0);
        decoders::RecorderJob decoded = r.decoded();
        ASSERT_EQ(decoded.exposures.size(), 2u);
        const film::ExpectedPage want = film::paint(job, 512, y_max);
        film::expect_exposure(decoded.exposures[0], want);
        film::expect_exposure(decoded.exposures[1], want);
        // Counted before the close, so both resets belong to the exposures and not to the end of
        // the job.
        int mode_blocks = 0, resets = 0;
        for (const RecorderCommand& c : decoded.commands) {
            mode_blocks += c.kind == RecorderCommand::mode_block;
            resets += c.kind == RecorderCommand::reset;
        }
        EXPECT_EQ(mode_blocks, 2) << "the set-up goes out before each copy";
        EXPECT_EQ(resets, 2);
        EXPECT_EQ(r.s.close(0), 0);
        jobs.push_back(std::move(decoded));
    }
    // Compares decoded commands and not raw events, so the two ports may differ in how they
    // signal.
    EXPECT_EQ(jobs[0].commands, jobs[1].commands);
}

TEST(Filmrec, CopiesZeroExposesOnceAndAnAbortResets) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    r.run(film::test_page(512, r.s.info().y_max, 0));
    EXPECT_EQ(r.decoded().exposures.size(), 1u);
    // From here on the record holds just what the aborting close sends: the two reset bytes, with
    // two handshakes.
    r.dev.clear_record();
    EXPECT_EQ(r.s.close(1), 0);
    EXPECT_EQ(r.dev.bytes(), (Bytes{0x01, 0x01}));
    int handshakes = 0;
    for (const auto& e : r.dev.events()) handshakes += e.handshake;
    EXPECT_EQ(handshakes, 2);
}

TEST(Filmrec, HandshakeResultsAndTimeOuts) {
    struct Case {
        const char* what;
        uint16_t port;
        uint32_t start_ticks;
        bool answers, result_line;
        uint16_t open_result;
        uint32_t ticks_at_least, ticks_at_most;
    };
    // The open returns 0 for an answer, 1 for a time-out and 2 for an answer with the result line
    // set. Starting 50 ticks below a boundary puts it inside the 198-tick wait: 0xFFFF - 50
    // carries into the high word after 51 ticks, and the day count 0x1800B0 starts again at 0
    // after 50.
    const std::vector<Case> cases = {
        {"answered at once, parallel", 1, 100, true, false, 0, 0, 1},
        {"answered at once, serial", 3, 100, true, false, 0, 0, 1},
        {"result line set, parallel", 0, 100, true, true, 2, 0, 1},
        {"result line set, serial", 4, 100, true, true, 2, 0, 1},
        {"never answered: 198 ticks", 1, 100, false, false, 1, 198, 200},
        {"never answered across a low-word carry", 2, 0xFFFF - 50, false, false, 1, 198, 200},
        {"never answered across midnight", 3, 0x1800B0 - 50, false, false, 1, 198, 200},
    };
    for (const Case& c : cases) {
        Rig r(c.port);
        r.dev.set_answers(c.answers);
        r.dev.set_result_line(c.result_line);
        r.s.clock().set(c.start_ticks);
        EXPECT_EQ(r.open(0), c.open_result) << c.what;
        // Adding a day before subtracting keeps the unsigned difference right across midnight:
        // from 1572990 to 148 is 148 + 1573040 - 1572990 = 198 ticks.
        const uint32_t elapsed = (r.s.clock().ticks() + 0x1800B0 - c.start_ticks) % 0x1800B0;
        EXPECT_GE(elapsed, c.ticks_at_least) << c.what;
        EXPECT_LE(elapsed, c.ticks_at_most) << c.what;
        EXPECT_TRUE(r.dev.bytes().empty()) << c.what << ": the probe sends no byte";
    }
}

TEST(Filmrec, AResultLineAfterTheProbeIsNoFailure) {
    // Commands pass on no result of 1, and the mode block and reset report it
    // as success: the page still exposes.
    Rig r;
    // The open has to come first: with the line already set, the probe would make it return 2.
    ASSERT_EQ(r.open(0), 0);
    r.dev.set_result_line(true);
    const host::PageFile job = film::test_page(512, r.s.info().y_max);
    EXPECT_EQ(r.run(job).passes.back().end_result, 0);
    const decoders::RecorderJob decoded = r.decoded();
    ASSERT_EQ(decoded.exposures.size(), 1u);
    film::expect_exposure(decoded.exposures[0], film::paint(job, 512, 341));
    EXPECT_EQ(r.s.close(0), 0);
}

TEST(Filmrec, AHandshakeWithTheRequestAlreadyPendingSkipsTheIdleWait) {
    Rig r;
    // INIT is bit 2 (0x04) of the parallel control register, which 0x08 leaves clear. It is set
    // before the open because the probe is the handshake under test.
    r.dev.set_request_register(0x08);  // INIT already low
    ASSERT_EQ(r.open(0), 0);
    EXPECT_EQ(r.dev.handshakes(), 1);
}

TEST(Filmrec, ASetUpHandshakeTimingOutStopsTheJobWithoutAReset) {
    // The probe and the mode block's first handshake are answered; the one
    // after the block waits its 320-second allowance: 5778 ticks.
    Rig r;
    r.dev.set_answer_limit(2);
    ASSERT_EQ(r.open(0), 0);
    const uint32_t start = r.s.clock().ticks();
    EXPECT_EQ(r.s.begin_band(), 1);
    const uint32_t elapsed = r.s.clock().ticks() - start;
    EXPECT_GE(elapsed, 5778u);
    EXPECT_LE(elapsed, 5790u);
    const size_t sent = r.dev.bytes().size();
    // Nine bytes are the mode block alone; command 05 and those after it were not sent. The close
    // then returns 0 and adds nothing, so no reset goes out.
    EXPECT_EQ(sent, 9u);
    EXPECT_EQ(r.s.close(0), 0);
    EXPECT_EQ(r.dev.bytes().size(), sent);
}

TEST(Filmrec, AWriterNeverFreedFailsTheBandWhichStaysPut) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    ASSERT_EQ(r.s.begin_band(), 0);
    const DriverInfo before = r.s.info();
    // The limit counts from the start of the record: the set-up already taken, 10 bytes for the
    // pass's 08 and 0B, then 5 bytes of row data.
    r.dev.set_writer_stuck_after(long(r.dev.bytes().size()) + 10 + 5);  // stuck in the first row
    const uint32_t start = r.s.clock().ticks();
    EXPECT_EQ(r.s.end_band(), 5);
    EXPECT_GE(r.s.clock().ticks() - start, 5778u);
    // The band rectangle must not advance when its data failed to go out.
    EXPECT_EQ(r.s.info().band_top, before.band_top);
    EXPECT_EQ(r.s.info().band_bottom, before.band_bottom);
    EXPECT_EQ(r.s.begin_band(), 1);
    // Lifts the limit, so the recorder can take the reset that the close sends. The close still
    // returns the 5 from the failed band, and unlike the set-up time-out above it does reset, even
    // with abort flag 0.
    r.dev.set_writer_stuck_after(-1);
    EXPECT_EQ(r.s.close(0), 5);
    const Bytes b = r.dev.bytes();
    EXPECT_EQ(Bytes(b.end() - 2, b.end()), (Bytes{0x01, 0x01}));
}

TEST(Filmrec, NoPortOrNoWidthFailsTheOpenWithoutTouchingAPort) {
    struct Case {
        const char* what;
        bool port, width;
    };
    // Each case leaves out one of the two options, and s.open() is called directly because
    // Rig::open would set both.
    for (const Case& c : {Case{"no option 0", false, true}, Case{"no option 1", true, false}}) {
        Rig r;
        if (c.port) r.s.set_option(0, 1);
        if (c.width) r.s.set_option(1, 0);
        EXPECT_EQ(r.s.open(), 1) << c.what;
        EXPECT_EQ(r.s.begin_band(), 1) << c.what;
        EXPECT_EQ(r.s.end_band(), 0) << c.what;
        EXPECT_EQ(r.s.close(1), 1) << c.what << ": the close reports the failed open";
        // Counts accesses and not bytes, so even a status read would fail the test; the close
        // before it passes the abort flag, which after a good open sends a reset.
        EXPECT_EQ(r.dev.port_accesses(), 0u) << c.what << ": and resets no recorder";
    }
}
}  // namespace
