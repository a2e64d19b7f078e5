// The camera protocol of the screenfilm module: framing, time-outs, three tries,
// reply classes, the line and its modem control register.
#include <gtest/gtest.h>

#include "screenfilm_support.h"

namespace {
using namespace screenfilm;
using emu::CameraReply;

// The text goes without its closing CR, which the camera adds: says("") is a lone CR, and "3\rR"
// holds a second reply behind the first.
CameraReply says(std::string text) { return {std::move(text)}; }
CameraReply silent() {
    CameraReply r;
    r.silent = true;
    return r;
}

// Answers the first replies.size() commands of one letter as scripted, every
// other command with "R".
void script(Film& f, char letter, std::vector<CameraReply> replies) {
    // The counter is shared because the responder outlives this function and its by-value captures
    // are const. Once the script is used up, the command gets "R" again, so a case that must fail
    // needs a reply for each of the three tries.
    auto count = std::make_shared<size_t>(0);
    f.camera.set_responder([=](const std::string& command, size_t) {
        if (!command.empty() && command[0] == letter && *count < replies.size()) return replies[(*count)++];
        return CameraReply{};
    });
}

size_t count_of(const Film& f, const std::string& command) {
    return size_t(std::count(f.camera.commands().begin(), f.camera.commands().end(), command));
}

// Ticks between the first and the second time `command` was sent.
uint32_t retry_gap(const Film& f, const std::string& command) {
    // Commands are compared whole, so "E" does not pick up "E1". With fewer than two sends the gap
    // is 0, which fails the tests' lower bound.
    std::vector<uint32_t> at;
    for (size_t i = 0; i < f.camera.commands().size(); ++i)
        if (f.camera.commands()[i] == command) at.push_back(f.camera.command_ticks()[i]);
    if (at.size() < 2) return 0;
    // A day is added before subtracting so that the unsigned result cannot wrap. Sent 30 ticks
    // before midnight and again at tick 24, the gap is (24 + day - (day - 30)) % day = 54.
    return (at[1] + emu::BiosClock::TICKS_PER_DAY - at[0]) % emu::BiosClock::TICKS_PER_DAY;
}

TEST(ScreenfilmCamera, RepliesToTheStartCommand) {
    const std::string twenty_r = "R" + std::string(19, 'x'), twenty_x = std::string(20, 'X');
    CameraReply lone_cr = says("");
    // Only the first character of a reply counts. R and V succeed, 2, 4 and 5 give status 2, 0 and
    // 1 give 4, and 3, an unknown character or silence gives 3. The last try decides: "3" followed
    // by two "4" replies ends as 2.
    struct Case {
        const char* what;
        std::vector<CameraReply> replies;
        uint16_t status;
        size_t tries;
    } cases[] = {
        {"V", {says("V")}, 0, 1},
        {"3", {says("3"), says("3"), says("3")}, 3, 3},
        {"5 and more", {says("5xyz"), says("5xyz"), says("5xyz")}, 2, 3},
        {"2", {says("2"), says("2"), says("2")}, 2, 3},
        {"4", {says("4"), says("4"), says("4")}, 2, 3},
        {"0", {says("0"), says("0"), says("0")}, 4, 3},
        {"1 and more", {says("1ab"), says("1ab"), says("1ab")}, 4, 3},
        {"a lone CR, then R", {lone_cr, says("R")}, 0, 2},
        {"a lone CR every time", {lone_cr, lone_cr, lone_cr}, 3, 3},
        {"20 characters from R", {says(twenty_r)}, 0, 1},
        {"20 characters from X", {says(twenty_x), says(twenty_x), says(twenty_x)}, 3, 3},
        {"what follows a reply's CR is drained before the next send", {says("3\rR"), says("4"), says("4")}, 2, 3},
        {"late, inside the time-out", {[] {
             // The start command waits 3 * 18 = 54 ticks, so a reply after 40 still counts for the
             // first try.
             CameraReply r = says("R");
             r.delay_ticks = 40;
             return r;
         }()},
         0, 1},
        {"silent", {silent(), silent(), silent()}, 3, 3},
    };
    for (const Case& c : cases) {
        Film f;
        ASSERT_EQ(f.open(), 0);
        script(f, 'S', c.replies);
        f.copies(1);
        f.colour(255, 0, 0);
        f.page([&] { f.s.fill_rect(0, 0, 3, 3); });
        EXPECT_EQ(count_of(f, "S"), c.tries) << c.what;
        EXPECT_EQ(f.s.close(0), c.status) << c.what;
        // A failed start sends nothing more and leaves the screen alone.
        EXPECT_EQ(f.camera.commands().size(), c.status ? c.tries : c.tries + 6) << c.what;
        EXPECT_EQ(f.video.mode_sets().empty(), c.status != 0) << c.what;
    }
}

TEST(ScreenfilmCamera, TimeOutsInTicks) {
    struct Case {
        const char* what;
        Options options;
        std::vector<uint8_t> reds;  // the levels of an image row
        std::string command;        // the command that gets no reply
        uint32_t ticks;             // 18 x its seconds
        // The default start is 100 ticks below 0x10000, so the three waits of 54 ticks for S carry
        // the count over the 16-bit limit. A time-out that compared only low words without
        // allowing for the wrap would fail here.
        uint32_t clock_start = 0x10000 - 100;
    } cases[] = {
        {"S: 3 s", {0}, {255}, "S", 18 * 3},
        {"M: 60 s", {0}, {255}, "M1", 18 * 60},
        {"E 0: 15 s", {0}, {4, 3}, "E", 18 * 15},
        {"E 940: 328 s", {2}, {255}, "E940", 18 * 328},
        {"across midnight", {0}, {255}, "S", 18 * 3, emu::BiosClock::TICKS_PER_DAY - 30},
    };
    for (const Case& c : cases) {
        Film f(c.options);
        f.s.clock().set(c.clock_start);
        ASSERT_EQ(f.open(), 0);
        // Only the exact command stays silent. The ones before it are answered, so the job gets as
        // far as the command under test.
        f.camera.set_responder([&](const std::string& command, size_t) {
            return command == c.command ? silent() : CameraReply{};
        });
        f.copies(1);
        Drawing d(f);
        std::vector<uint8_t> row;
        for (uint8_t r : c.reds) row.insert(row.end(), {r, 0, 0});
        f.page([&] { d.image(10, 10, {row}); });
        EXPECT_EQ(count_of(f, c.command), 3u) << c.what;
        const uint32_t gap = retry_gap(f, c.command);
        EXPECT_GE(gap, c.ticks) << c.what;
        // The two extra ticks leave room for the work between a time-out and the next send.
        EXPECT_LE(gap, c.ticks + 2) << c.what;
        EXPECT_EQ(f.s.close(0), 3) << c.what;
    }
}

TEST(ScreenfilmCamera, CommandBytesOnTheLine) {
    Film f;
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    Drawing d(f);
    // Red levels 4 and 3 both need a time of 1. The step between them is therefore 0 and is sent
    // as E without digits, and the step they share is E1.
    f.page([&] { d.image(10, 10, {{4, 0, 0, 3, 0, 0}}); });
    EXPECT_EQ(f.camera.received(), "S\rM1\rE\rE1\rM2\rM3\rM5\rT\r");
    EXPECT_EQ(f.s.close(0), 0);
}

// A camera that never raises CTS or DSR gets nothing; each command ends after
// three time-outs.
TEST(ScreenfilmCamera, NeverReadyCameraGetsNothing) {
    Film f;
    f.camera.set_never_ready(true);
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    f.page([] {});
    // received() holds the raw bytes on the line, so this also rules out part of a command.
    EXPECT_EQ(f.camera.received(), "");
    EXPECT_TRUE(f.video.mode_sets().empty());
    EXPECT_EQ(f.s.close(0), 3);
}

TEST(ScreenfilmCamera, PortsAndModemControl) {
    // The port is the option less 3, and 0x3FC and 0x2FC are the modem control registers of COM1
    // and COM2. In the third case the module sets up its own port correctly but hears nothing
    // there, which ends as status 3.
    struct Case {
        int option, camera_port;
        uint16_t modem_control;
        uint16_t status;
    } cases[] = {
        {3, 0, 0x3FC, 0},
        {4, 1, 0x2FC, 0},
        {3, 1, 0x3FC, 3},  // the camera is on the other line
    };
    for (const Case& c : cases) {
        Options o;
        o.port_option = c.option;
        o.camera_port = c.camera_port;
        Film f(o);
        ASSERT_EQ(f.open(), 0);
        ASSERT_EQ(f.camera.setups().size(), 1u);
        EXPECT_EQ(f.camera.setups()[0].port, c.option - 3);
        // For the BIOS serial call 0x5A is 010 11 0 10 in binary: speed, parity, stop bits and
        // word length, from the top bits down.
        EXPECT_EQ(f.camera.setups()[0].settings, 0x5A) << "300 baud, even parity, 7 data bits, 1 stop bit";
        f.copies(1);
        f.page([] {});
        // Without this check the loop below would pass when no write was recorded at all.
        ASSERT_FALSE(f.camera.modem_control_writes().empty());
        for (const auto& w : f.camera.modem_control_writes()) {
            EXPECT_EQ(w.port, c.modem_control);
            EXPECT_EQ(w.value, 0x03) << "DTR and RTS";
        }
        EXPECT_EQ(f.s.close(0), c.status) << "option " << c.option << ", camera on " << c.camera_port;
    }
}

// Film types 0 and 1 get the finish command T even though no page was exposed. Types 2 and 3 have
// no finish, so their line stays silent. The close itself returns 0 in all four cases.
TEST(ScreenfilmCamera, AbortedCloseFinishesTheFilm) {
    struct Case {
        int film_type;
        std::string received;
    } cases[] = {{0, "T\r"}, {1, "T\r"}, {2, ""}, {3, ""}};
    for (const Case& c : cases) {
        Film f({c.film_type});
        ASSERT_EQ(f.open(), 0);
        const uint32_t before = f.s.clock().ticks();
        EXPECT_EQ(f.s.close(1), 0);
        EXPECT_EQ(f.camera.received(), c.received) << "type " << c.film_type;
        if (!c.received.empty()) EXPECT_GE(f.s.clock().ticks() - before, 12u) << "the finish waits 12 ticks";
    }
}

}  // namespace

namespace {

// Once an exposure failed, every later one stops at its first drawing: start,
// colour, then the end sequence, and the result is 1.
TEST(ScreenfilmCamera, AFailureStandsForTheRestOfTheJob) {
    Film f;
    ASSERT_EQ(f.open(), 0);
    // The script covers just the first exposure. The second start is answered with "R", so what
    // stops that exposure is the remembered failure and not the camera.
    script(f, 'S', {says("4"), says("4"), says("4")});
    f.colour(255, 0, 0);
    f.copies(1);
    f.page([&] { f.s.fill_rect(0, 0, 3, 3); });
    EXPECT_EQ(f.take_commands(), (std::vector<std::string>{"S", "S", "S"}));
    f.copies(1);
    f.page([&] { f.s.fill_rect(0, 0, 3, 3); });
    EXPECT_EQ(f.take_commands(), (std::vector<std::string>{"S", "M1", "M5", "T"}));
    // The single pair comes from the second exposure, since the first failed before it touched the
    // screen.
    EXPECT_EQ(f.video.mode_sets(), (std::vector<uint8_t>{6, 3})) << "the host's mode back after the failure";
    // The "4" replies alone would end in status 2. The exposure that was stopped later leaves 1 in
    // its place.
    EXPECT_EQ(f.s.close(0), 1);
}

// Film as the camera took it: a start the camera refused and the module sent
// again stays on its frame; every other start advances the film, so pages that
// expose nothing are blank frames of their own.
TEST(ScreenfilmCamera, FramesAsTheCameraTookThem) {
    Film f;
    ASSERT_EQ(f.open(), 0);
    script(f, 'S', {says("3")});
    f.colour(0, 0, 0);
    for (int page = 0; page < 3; ++page) {
        f.copies(1);
        f.page([&] { f.s.fill_rect(0, 0, 639, f.y_max()); });
    }
    EXPECT_EQ(count_of(f, "S"), 4u) << "the first start twice";
    EXPECT_EQ(count_of(f, "E134"), 0u) << "nothing exposed";
    EXPECT_EQ(f.camera.frames(), 3u);
}

}  // namespace
