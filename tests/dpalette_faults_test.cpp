// The dpalette module on a Digital Palette model with faults: offline, busy,
// device errors with their texts, missing replies, the time-outs across the
// clock's carries, and the open's decisions on configuration and geometry.
#include <gtest/gtest.h>

#include <functional>

#include "dpalette_rig.h"

namespace {
using dpalette_test::Rig;
using Bytes = std::vector<uint8_t>;

// Drops the SM requests and keeps the rest in order. The module sends one SM for each reply
// character, so their number depends on the replies, and the tests that check the sequence of
// commands compare it without them.
std::vector<std::string> without_sm(const std::vector<std::string>& commands) {
    std::vector<std::string> c;
    for (const std::string& x : commands)
        if (x != "SM") c.push_back(x);
    return c;
}

// The test never resets the tick count before checking it, so zero covers the open and the whole
// page run: the clock is read only once a byte really has to wait.
TEST(DpaletteFaults, AReadyRecorderNeverCostsATickReading) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    r.run(film::test_page(512, r.s.info().y_max));
    EXPECT_EQ(r.s.bios_data().tick_reads(), 0u);
}

TEST(DpaletteFaults, AnOfflineRecorderFailsAtTheFirstByteWithoutWaiting) {
    Rig r;
    r.dev.set_online(false);
    EXPECT_EQ(r.open(0), 1);  // "send esc err"
    // Nothing was recorded and no tick was read, which tells this failure apart from the time-out
    // of a busy recorder.
    EXPECT_TRUE(r.dev.bytes().empty());
    EXPECT_EQ(r.s.bios_data().tick_reads(), 0u);
}

TEST(DpaletteFaults, PortNumbersOutsideOneToThreeReadNoBiosWord) {
    struct Case {
        uint16_t option0;
        bool reads_table;
    };
    // Option 0 counts from zero, so 0xFFFF is -1 and gives LPT 0, and 3 gives LPT 4; both are
    // refused before the table is read. 1 is in range, so the table is read, but the open fails
    // all the same because that entry holds no port.
    for (const Case& c : {Case{0xFFFF, false}, Case{3, false}, Case{1, true}}) {  // LPT 0, 4, and LPT2 without a port
        Rig r;
        r.s.dos().put_file("\\dpalette.cfg", r.config.bytes());
        r.s.set_option(0, c.option0);
        r.s.set_option(1, 0);
        EXPECT_EQ(r.s.open(), 1) << c.option0;
        EXPECT_EQ(r.s.bios_data().lpt_table_reads() > 0, c.reads_table) << c.option0;
        EXPECT_EQ(r.dev.port_accesses(), 0u) << c.option0;
        // An aborting close normally sends AB. After this open there is no port to send it to, so
        // the port count must still be zero afterwards.
        EXPECT_EQ(r.s.close(1), 1) << "the close reports the failed open";
        EXPECT_EQ(r.dev.port_accesses(), 0u) << c.option0 << ": no AB to any port";
    }
}

TEST(DpaletteFaults, NoOption1FailsBeforeAnyDeviceTraffic) {
    Rig r;
    r.s.dos().put_file("\\dpalette.cfg", r.config.bytes());
    // Only option 0 is set and the configuration is in place, so the missing option 1 is what
    // fails the open.
    r.s.set_option(0, 0);
    EXPECT_EQ(r.s.open(), 1);
    EXPECT_EQ(r.dev.port_accesses(), 0u);
    EXPECT_EQ(r.s.begin_band(), 1);
    // 0 ends a page loop, where 1 would announce another band, so a host that goes on after the
    // failed open doesn't loop.
    EXPECT_EQ(r.s.end_band(), 0);
}

// A busy recorder: each byte waits its 6570 ticks, also when the count
// carries into its high word or restarts at midnight meanwhile.
TEST(DpaletteFaults, ABusyRecorderTimesOutAfterItsTicks) {
    // 100 is the plain case. 0xFFFF - 20 carries into the high word after 21 ticks, and 0x1800B0 -
    // 20 reaches the day's end, 0x1800B0 ticks, after 20.
    for (uint32_t start : {100u, 0xFFFFu - 20, 0x1800B0u - 20}) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        r.dev.set_busy_forever(true);
        // Set only now, after the open, so that the wait itself begins at the chosen count.
        r.s.clock().set(start);
        EXPECT_EQ(r.s.begin_band(), 1) << start;  // FN: "Digital Palette not ready", status 3
        // Adding a day before subtracting keeps the unsigned result right across midnight: from
        // 1573020, a wait of 6571 ticks leaves the clock at 6551, and 6551 + 1573040 - 1573020 is
        // 6571.
        const uint32_t elapsed = (r.s.clock().ticks() + 0x1800B0 - start) % 0x1800B0;
        EXPECT_GE(elapsed, 6571u) << start;
        EXPECT_LE(elapsed, 6573u) << start;
        // begin_band only says that it failed; the status itself comes out of the next end_band.
        EXPECT_EQ(r.s.end_band(), 3) << start;
    }
}

TEST(DpaletteFaults, PageSetupErrorsGiveTheirStatus) {
    struct Case {
        const char* what;
        std::string text;
        bool film_end, offline;
        uint16_t close_status;
        std::vector<std::string> sent;
    };
    // The setup up to the failing HR, then CE and IE, which the module sends as its error check.
    const std::vector<std::string> to_hr = {"FN", "SE", "HR", "CE", "IE"};
    // The text decides between 5 and 3: the second case gives 5 without the film-end flag, and the
    // first character of the text, "?" or a blank, makes no difference.
    const std::vector<Case> cases = {
        {"OUT OF FILM after HR", "?OUT OF FILM", true, false, 5, to_hr},
        {"out of film in any case", " out Of fILM", false, false, 5, to_hr},
        {"another text", " LAMP FAILURE", false, false, 3, to_hr},
        {"offline: Digital Palette not ready", "", false, true, 3, {}},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        r.dev.clear_record();
        if (c.offline) r.dev.set_online(false);
        else r.dev.inject_error({"HR", 1, c.text, c.film_end});
        EXPECT_EQ(r.s.begin_band(), 1) << c.what;
        EXPECT_EQ(without_sm(r.dev.commands()), c.sent) << c.what << ": no further setup command";
        // The recorder must be online again for the AB of the close to get through; the close
        // still returns the status of the earlier failure.
        r.dev.set_online(true);
        r.dev.clear_record();
        EXPECT_EQ(r.s.close(0), c.close_status) << c.what;
        EXPECT_EQ(r.dev.commands(), (std::vector<std::string>{"AB"})) << c.what;
    }
}

TEST(DpaletteFaults, AnErrorBeforeAByteStopsItUnstrobed) {
    for (bool film_end : {false, true}) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        r.dev.clear_record();
        // The error is already up before begin_band starts, so unlike an error injected at HR it
        // keeps even the first command, FN, out of the record.
        r.dev.set_error(true, film_end);
        EXPECT_EQ(r.s.begin_band(), 1);
        // ESC of FN was on the data lines but never strobed; the error check then runs.
        EXPECT_EQ(without_sm(r.dev.commands()), (std::vector<std::string>{"CE", "IE"})) << film_end;
    }
}

TEST(DpaletteFaults, RepliesAreReadOneStepBehindTheStrobes) {
    // IC 0xA5 names camera 0x25; its film (7 here) goes out in FN.
    for (bool pe_before : {false, true}) {
        Rig r;
        // The camera code is the reply without its top bit: 0xA5 - 0x80 = 0x25. The film is set
        // for that entry, so a reply read one step too early or too late would pick another
        // camera's film.
        r.config.camera_films[0x25] = 7;
        r.dev.set_ic_reply("\xA5");
        r.dev.set_pe_before_first_strobe(pe_before);
        ASSERT_EQ(r.open(0), 0);
        r.s.begin_band();
        EXPECT_EQ(r.frames_from("FN").at(0).data, (Bytes{7})) << pe_before;
    }
}

TEST(DpaletteFaults, EachReplyCharacterCostsOneSmRequest) {
    Rig r;
    r.dev.set_io_reply("AB");
    ASSERT_EQ(r.open(0), 0);
    const auto f = r.frames_from("IO");
    int sm = 0;
    // f[0] is the IO command itself, so counting starts at 1 and ends at the first command that
    // isn't SM.
    for (size_t i = 1; i < f.size() && f[i].letters == "SM"; ++i) ++sm;
    EXPECT_EQ(sm, 3);  // A, B and the NUL
}

TEST(DpaletteFaults, AReplyWithoutNulEndsAfter256Characters) {
    Rig r;
    r.dev.set_replies_without_nul(true);
    r.dev.set_io_reply("DP");
    ASSERT_EQ(r.open(0), 0);  // IC, IA and IF still carry their bytes
    const auto f = r.frames_from("IO");
    int sm = 0;
    for (size_t i = 1; i < f.size() && f[i].letters == "SM"; ++i) ++sm;
    // No NUL ever arrives, so the module has to stop by its own count; without that limit the open
    // would not return.
    EXPECT_EQ(sm, 256);
}

TEST(DpaletteFaults, OpenFailuresOfConfigurationAndFilm) {
    // arrange changes a fresh rig before its open, so each case has one cause and no case sees
    // another's changes.
    struct Case {
        const char* what;
        std::function<void(Rig&)> arrange;
        uint16_t status;
    };
    const std::vector<Case> cases = {
        {"camera code 84", [](Rig& r) { r.dev.set_camera_code(84); }, 2},
        {"an empty IC reply: code 0x80", [](Rig& r) { r.dev.set_ic_reply(""); }, 2},
        {"no IC reply", [](Rig& r) { r.dev.inject_error({"IC", 1, " X"}); }, 2},
        {"no IA reply", [](Rig& r) { r.dev.inject_error({"IA", 1, " X"}); }, 2},
        {"IA second byte 0", [](Rig& r) { r.dev.set_ia_reply("\x03"); }, 2},
        {"a page taller than 32767 rows", [](Rig& r) { r.dev.set_film_aspect(1, 200); }, 2},
        {"IF without *", [](Rig& r) { r.dev.set_if_reply("OK-"); }, 1},
        {"no configuration", [](Rig& r) { r.write_config = false; }, 2},
        {"a film table that is missing", [](Rig& r) { r.config.names[2] = "NONE.TBL"; }, 4},
        {"a table path longer than 39", [](Rig& r) {
             // The directory has 28 characters; with a backslash and the 12 of LONGNAME.TBL the
             // path has 41, over the limit of 39. Both files are put there, so neither is missing,
             // and status 4 rather than 2 shows that the configuration was read.
             r.s.set_string_option(0, "\\FILMTABLESDIR\\SUBDIRECTORY1");
             r.config.names[0] = "LONGNAME.TBL";
             r.s.dos().put_file("\\FILMTABLESDIR\\SUBDIRECTORY1\\dpalette.cfg", r.config.bytes());
             r.s.dos().put_file("\\FILMTABLESDIR\\SUBDIRECTORY1\\LONGNAME.TBL", {1, 2});
         }, 4},
        {"a configuration directory of 69 characters", [](Rig& r) {
             // 69 characters are within the 79 for a directory, but "\dpalette.cfg" adds 13 and
             // makes 82.
             r.s.set_string_option(0, "\\" + std::string(68, 'D'));
         }, 2},
        {"a configuration directory longer than its 79 characters", [](Rig& r) {
             r.s.set_string_option(0, "\\" + std::string(90, 'D'));
         }, 2},
    };
    for (const Case& c : cases) {
        Rig r;
        c.arrange(r);
        EXPECT_EQ(r.open(0), c.status) << c.what;
    }
}
}  // namespace

namespace {
TEST(DpaletteFaults, MaxWidthOnlyEverLowersTheWidth) {
    struct Case {
        int16_t max_width;
        uint16_t resolution;
        int16_t width;
    };
    // The limit isn't simply taken as the width: 1024 brings resolution 3 down from 4096 to 2048
    // only, and 256 leaves the 512 of resolution 0 as it is.
    for (const Case& c : {Case{1024, 3, 2048}, Case{4096, 3, 4096}, Case{1024, 1, 1024}, Case{256, 0, 512}}) {
        Rig r;
        r.config.max_width = c.max_width;
        ASSERT_EQ(r.open(c.resolution), 0);
        EXPECT_EQ(r.s.info().x_max, c.width) << c.max_width << " " << c.resolution;
        // Both band edges are inclusive, hence the + 1. The wider the page, the fewer rows a band
        // has: 16 at 512, 8 at 1024 and 2048, 4 at 4096.
        EXPECT_EQ(r.s.info().band_top - r.s.info().band_bottom + 1, c.width == 4096 ? 4 : c.width == 512 ? 16 : 8);
    }
}

TEST(DpaletteFaults, ABandThatFailsMidwayIsSentAgainFromItsFirstRow) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    r.s.begin_band();
    const int16_t top = r.s.info().band_top;
    r.dev.clear_record();
    r.dev.inject_error({"LE", 3, " JAM"});
    EXPECT_EQ(r.s.end_band(), 3);
    // The failed band stays the current one, so calling end_band again sends the same rows without
    // drawing them anew.
    EXPECT_EQ(r.s.info().band_top, top);
    r.dev.clear_record();
    EXPECT_EQ(r.s.end_band(), 1);
    std::vector<int> rows;
    // The first two data bytes of an LE are its row number, low byte first. All 16 rows of the
    // band must come again from row 0, not just those after the jam.
    for (const auto& f : r.dev.frames())
        if (f.letters == "LE") rows.push_back(f.data[0] | f.data[1] << 8);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(r.dev.commands().front(), "EC");
}

TEST(DpaletteFaults, ASecondOpenOnlyClearsAPendingError) {
    for (bool pending : {false, true}) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        EXPECT_EQ(r.s.close(0), 0);
        r.dev.clear_record();
        if (pending) r.dev.set_error(true);
        ASSERT_EQ(r.s.open(), pending ? 1 : 0) << "a recorder error at a later open fails it";
        EXPECT_EQ(r.dev.lone_escapes(), 0);
        const std::vector<std::string> sent = without_sm(r.dev.commands());
        // RE must not be sent again at a later open, whether or not an error is pending.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "RE"), 0);
        if (pending) EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 2), (std::vector<std::string>{"CE", "IE"}));
        else EXPECT_EQ(sent.front(), "IO");
    }
}

TEST(DpaletteFaults, AnAbortingCloseSendsAbAndEndsTheJob) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    r.run(film::test_page(512, r.s.info().y_max));
    r.dev.clear_record();
    // Aborting a job that had no failure returns 0; the 1 from a close after a failed open reports
    // that open, not the abort.
    EXPECT_EQ(r.s.close(1), 0);
    EXPECT_EQ(r.dev.commands(), (std::vector<std::string>{"AB"}));
    EXPECT_EQ(r.s.end_band(), 0);
}
}  // namespace
