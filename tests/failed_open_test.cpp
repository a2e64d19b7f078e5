// What a failed open leaves to its close, for every kind whose open can fail:
// the close runs whatever the open returned, reports the job's failure, undoes
// what the open made (the channel, the spool or plane files) and talks to the
// device only where the open found one, for a bounded time. A close before any
// open, and a second close, do nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "deliverables.h"
#include "emulator/dpalette_device.h"
#include "emulator/driver_session.h"
#include "emulator/port_recorder_device.h"
#include "host/module_options.h"

namespace {

std::string hex_text(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += (out.empty() ? "" : " ") + std::string(b);
    }
    return out;
}

// One deliverable in the emulated PC with the device its failure needs.
struct Kit {
    emu::DriverSession s;
    std::unique_ptr<emu::DpaletteDevice> palette;
    std::unique_ptr<emu::PortRecorderDevice> recorder;
    explicit Kit(const std::string& name) : s(driver_path(name)) {}

    // What the module has sent so far, each part only ever growing: the host
    // channel's calls, and what the recorder or camera took.
    struct Sent {
        std::string channel, device;
    };
    Sent sent() {
        Sent out;
        for (const emu::ChannelCall& c : s.channel().calls()) {
            if (c.kind == emu::ChannelCall::open) out.channel += "open ";
            else if (c.kind == emu::ChannelCall::close) out.channel += "close(" + std::to_string(c.bx) + ") ";
            else out.channel += hex_text(c.bytes) + " ";
        }
        if (palette)
            for (const emu::DpaletteDevice::Frame& f : palette->frames()) out.device += f.letters + " ";
        if (recorder) out.device += hex_text(recorder->bytes());
        out.device += s.camera().received();
        return out;
    }
    uint64_t port_accesses() const {
        return (palette ? palette->port_accesses() : 0) + (recorder ? recorder->port_accesses() : 0);
    }
};

struct FailedOpen {
    const char* what;
    const char* deliverable;
    std::function<void(Kit&)> arrange;  // options, devices and faults before the open
    uint16_t open_result, close_result;
    std::string channel_by_close[2], device_by_close[2];  // for close(0) and close(1)
    bool ports_untouched = false;       // the open found no port: neither it nor the close may touch one
    uint32_t close_ticks_at_most = 18;  // a second; more only to wait for a device that does not answer
};

void refuse_third_file(Kit& k) { k.s.dos().refuse_creation_after(2); }

// The recorder on LPT1, and the job's recorder port (option 0) and page width (option 1).
emu::DpaletteDevice& palette(Kit& k, uint16_t port) {
    k.palette = std::make_unique<emu::DpaletteDevice>(k.s.machine(), k.s.clock(), k.s.bios_data(), 1, 0x378);
    k.s.set_option(0, port);
    k.s.set_option(1, 0);
    return *k.palette;
}

// The recorder at `base`; the job's page width (option 1).
emu::PortRecorderDevice& recorder(Kit& k, uint16_t base) {
    k.recorder = std::make_unique<emu::PortRecorderDevice>(k.s.machine(), k.s.clock(), base);
    k.s.set_option(1, 0);
    return *k.recorder;
}

const std::vector<FailedOpen>& failed_opens() {
    static const std::vector<FailedOpen> all = {
        {"threepass, third spool file refused", "threepass", refuse_third_file, 2, 3,
         {"close(0) ", "1B 35 close(1) "}, {"", ""}},
        {"threepass-wide, third spool file refused", "threepass-wide", refuse_third_file, 2, 3,
         {"close(0) ", "1B 35 close(1) "}, {"", ""}},
        {"cmyspool raster, too little disk space", "cmyspool-wide200",
         [](Kit& k) {
             k.s.set_option(2, 1);
             k.s.dos().set_free_space({0, 0, 0});
         },
         1, 0, {"close(0) ", "close(1) "}, {"", ""}},
        {"cmyspool raster, third spool file refused", "cmyspool-a3",
         [](Kit& k) {
             k.s.set_option(2, 1);
             refuse_third_file(k);
         },
         0, 2, {"close(0) ", "close(1) "}, {"", ""}},
        {"dpalette, no port (LPT4)", "dpalette",
         [](Kit& k) { palette(k, 3); },
         1, 1, {"", ""}, {"", ""}, true},
        {"dpalette, film not accepted (IF reply)", "dpalette",
         [](Kit& k) {
             palette(k, 0).set_if_reply("no film");
             k.s.dos().put_file("\\dpalette.cfg", std::vector<uint8_t>(994, 0));
         },
         1, 1, {"", ""}, {"AB ", "AB "}},
        {"dpalette, recorder never ready", "dpalette",
         [](Kit& k) { palette(k, 0).set_busy_forever(true); },
         // The AB gives up after its first byte's time-out.
         1, 1, {"", ""}, {"", ""}, false, 6570 + 2},
        {"filmrec, no port", "filmrec",
         [](Kit& k) { recorder(k, 0x378); },
         1, 1, {"", ""}, {"", ""}, true},
        {"filmrec, probe never answered (serial)", "filmrec",
         [](Kit& k) {
             recorder(k, 0x3F8).set_answers(false);
             k.s.set_option(0, 3);
         },
         // The reset's first handshake waits the probe's 10-second allowance.
         1, 1, {"", ""}, {"", ""}, false, 200},
        {"filmrec, result line set at the probe (parallel)", "filmrec",
         [](Kit& k) {
             recorder(k, 0x378).set_result_line(true);
             k.s.set_option(0, 1);
         },
         2, 2, {"", ""}, {"01 01", "01 01"}},
        {"screenfilm, serial option 5", "screenfilm",
         [](Kit& k) {
             k.s.camera().attach(0);
             k.s.set_option(0, 5);
         },
         7, 7, {"", ""}, {"", ""}},
        {"screenfilm, third plane file refused", "screenfilm",
         [](Kit& k) {
             k.s.camera().attach(0);
             k.s.set_option(0, 3);
             refuse_third_file(k);
         },
         5, 5, {"", ""}, {"", "T\r"}},
    };
    return all;
}

TEST(FailedOpen, TheCloseReportsItAndUndoesWhatTheOpenMade) {
    for (const FailedOpen& c : failed_opens())
        for (uint16_t abort : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", driver_close(" << abort << ")");
            Kit k(c.deliverable);
            c.arrange(k);
            for (uint16_t early : {0, 1}) EXPECT_EQ(k.s.close(early), 0) << "a close before any open";
            EXPECT_EQ(k.s.channel().calls().size(), 0u);
            EXPECT_EQ(k.port_accesses(), 0u);
            const std::vector<std::string> files = k.s.dos().files();  // the host's own, such as a configuration

            EXPECT_EQ(k.s.open(), c.open_result);
            EXPECT_EQ(k.s.begin_band(), 1) << "no job after a failed open";
            EXPECT_EQ(k.s.end_band(), 0);
            const Kit::Sent before = k.sent();
            const uint32_t start = k.s.clock().ticks();
            EXPECT_EQ(k.s.close(abort), c.close_result);
            // drvhost names both results from its table of the kind.
            for (uint16_t result : {c.open_result, c.close_result})
                if (result != 0)
                    EXPECT_NE(host::module_options(c.deliverable)->status_meaning(result), "") << "status " << result;
            EXPECT_LE(k.s.clock().ticks() - start, c.close_ticks_at_most);
            const Kit::Sent after = k.sent();
            EXPECT_EQ(after.channel.substr(before.channel.size()), c.channel_by_close[abort]);
            EXPECT_EQ(after.device.substr(before.device.size()), c.device_by_close[abort]);
            if (c.ports_untouched) EXPECT_EQ(k.port_accesses(), 0u);
            EXPECT_EQ(k.s.dos().files(), files) << "no spool or plane file is left";
            EXPECT_EQ(k.s.dos().open_handles(), 0u);

            EXPECT_EQ(k.s.close(abort), 0) << "a second close";
            const Kit::Sent again = k.sent();
            EXPECT_EQ(again.channel, after.channel);
            EXPECT_EQ(again.device, after.device);
        }
}

}  // namespace
