// The screenfilm page loop (copies, prompts, Esc, spool failures), open and close,
// and the drawing edges.
#include <gtest/gtest.h>

#include "screenfilm_support.h"

namespace {
using namespace screenfilm;

// Key codes as the PC BIOS returns them: scan code in the high byte, character in the low byte.
constexpr uint16_t ENTER = 0x1C0D, ESC_KEY = 0x011B;

// A message file of 54 lines whose line 53 is the operator prompt.
void put_messages(Film& f) {
    std::string text;
    for (int i = 0; i < 53; ++i) text += "W" + std::to_string(i) + " message " + std::to_string(i) + "\r\n";
    text += "W53 Next film\r\n";
    f.s.dos().put_file("\\INIT.ERR", std::vector<uint8_t>(text.begin(), text.end()));
}
const std::string PROMPT = "Next film\r" + std::string(46, ' ') + "\n\r";

// Presses the keys in turn, one at the end of each exposure (its "M5"), where the
// prompt between copies will take it.
void press_at_exposure_ends(Film& f, std::vector<uint16_t> keys, std::vector<size_t>* prompts_at_start = nullptr) {
    // The responder runs long after this function has returned, so the position is shared and the
    // keys are copied. The Film and the prompt list are held by reference or pointer and must
    // outlive its use.
    auto next = std::make_shared<size_t>(0);
    f.camera.set_responder([&f, keys, next, prompts_at_start](const std::string& command, size_t) {
        if (command == "M5" && *next < keys.size()) f.s.keyboard().press(keys[(*next)++]);
        // Dividing the length of the screen text by that of one prompt counts the prompts so far;
        // this holds as long as nothing else is written to the screen.
        if (prompts_at_start && (command == "S" || command == "D"))
            prompts_at_start->push_back(f.video.teletype().size() / PROMPT.size());
        return emu::CameraReply{};
    });
}

// Film types 0 and 1 start an exposure with S, 2 and 3 with D. A start sent again would count too,
// but the camera refuses none in these tests.
size_t starts(const Film& f) {
    size_t n = 0;
    for (const auto& c : f.camera.commands()) n += c == "S" || c == "D";
    return n;
}

// Needs put_messages to have run, as the message file is one of the four. The plane files still
// exist between pages with no content; close is what deletes them.
void expect_files_empty(Film& f, const char* what) {
    const auto files = f.s.dos().files();
    EXPECT_EQ(files.size(), 4u) << what << ": three plane files and init.err";
    for (const auto& name : files)
        if (name != "\\INIT.ERR") EXPECT_TRUE(f.s.dos().file(name).empty()) << what << ": " << name;
}

TEST(ScreenfilmPage, CopiesAreExposures) {
    // With 0 copies the page still runs through its 40 bands but exposes nothing.
    for (int copies : {0, 1, 3}) {
        Film f;
        put_messages(f);
        ASSERT_EQ(f.open(), 0);
        f.copies(uint8_t(copies));
        f.colour(255, 0, 0);
        EXPECT_EQ(f.page([&] { f.s.fill_rect(0, 0, 3, 3); }), 40) << "200 rows in bands of 5";
        EXPECT_EQ(starts(f), size_t(copies));
        EXPECT_EQ(f.copies_left(), 255) << copies;
        EXPECT_EQ(f.video.teletype(), "") << "types 0 and 1 never prompt";
        expect_files_empty(f, "after the page");
        EXPECT_EQ(f.s.close(0), 0);
        EXPECT_TRUE(f.s.dos().files() == std::vector<std::string>{"\\INIT.ERR"}) << "close deletes the plane files";
    }
}

// Types 2 and 3: a prompt between copies, and from the second page on before the
// first exposure too.
TEST(ScreenfilmPage, PromptsOfFilmTypesTwoAndThree) {
    for (int type : {2, 3}) {
        Film f({type});
        put_messages(f);
        ASSERT_EQ(f.open(), 0);
        std::vector<size_t> prompts_before_start;
        // Two pages of three copies end six exposures, one key for each.
        press_at_exposure_ends(f, std::vector<uint16_t>(6, ENTER), &prompts_before_start);
        for (int page = 0; page < 2; ++page) {
            if (page == 1) f.s.keyboard().press(ENTER);  // for the prompt before the first copy
            f.copies(3);
            f.page([] {});
        }
        // The first page prompts twice, between its copies; the second prompts once before its
        // first copy and twice between. That makes five prompts, and the sixth start has seen all
        // five.
        EXPECT_EQ(prompts_before_start, (std::vector<size_t>{0, 1, 2, 3, 4, 5})) << "type " << type;
        std::string five;
        for (int i = 0; i < 5; ++i) five += PROMPT;
        EXPECT_EQ(f.video.teletype(), five);
        EXPECT_EQ(f.s.close(0), 0);
    }
}

// Esc at a prompt or waiting after an exposure ends the page there; the next page
// starts clean.
TEST(ScreenfilmPage, EscEndsThePage) {
    // In the first case Enter passes the prompt after copy one and Esc stops at the prompt after
    // copy two, so two of three copies are exposed.
    struct Case {
        const char* what;
        int film_type;
        std::vector<uint16_t> keys;         // waiting when the page ends
        std::vector<uint16_t> prompt_keys;  // typed during each exposure
        size_t exposures;
    } cases[] = {
        {"Esc at the prompt between copies", 2, {}, {ENTER, ESC_KEY}, 2},
        {"Esc at the first prompt", 3, {}, {ESC_KEY}, 1},
        {"Esc waiting after the first copy", 0, {ESC_KEY}, {}, 1},
        {"other keys around it are taken too", 0, {'a', ESC_KEY, 'b'}, {}, 1},
        {"keys other than Esc go on", 0, {'a', 'b'}, {}, 3},
        {"Esc typed during the second copy", 1, {}, {'a', ESC_KEY}, 2},
    };
    for (const Case& c : cases) {
        Film f({c.film_type});
        put_messages(f);
        ASSERT_EQ(f.open(), 0);
        f.copies(3);
        f.colour(255, 0, 0);
        // These keys wait from before the page starts, yet the first copy is still exposed: for
        // types 0 and 1, Esc is looked for after an exposure.
        for (uint16_t k : c.keys) f.s.keyboard().press(k);
        press_at_exposure_ends(f, c.prompt_keys);
        f.page([&] { f.s.fill_rect(0, 0, 3, 3); });
        EXPECT_EQ(starts(f), c.exposures) << c.what;
        EXPECT_EQ(f.s.keyboard().waiting(), 0u) << c.what;
        expect_files_empty(f, c.what);
        // The band is back at the top of the page, ready for the next one.
        EXPECT_EQ(f.s.info().band_top, 199) << c.what;
        // A second page of one copy: a full page of bands and one exposure.
        f.take_commands();
        // Drops the scripted keys, so the Enter pressed next is the only key in play. For types 0
        // and 1 it is simply a key other than Esc and stops nothing.
        f.camera.set_responder({});
        f.s.keyboard().press(ENTER);  // types 2 and 3 prompt first now
        f.copies(1);
        EXPECT_EQ(f.page([&] { f.s.fill_rect(0, 0, 3, 3); }), 40) << c.what;
        // Start, M1, one E for red, M2, M3 and M5 make six; types 0 and 1 add the finishing T.
        EXPECT_EQ(f.take_commands().size(), c.film_type >= 2 ? 6u : 7u) << c.what;
        EXPECT_EQ(f.s.close(0), 0) << c.what;
    }
}

TEST(ScreenfilmPage, ShortSpoolWriteGivesFive) {
    Film f;
    // The reported free space, 2 * 375 * 512 = 384000 bytes, satisfies the check at open, while
    // the space that can really be written is far smaller. The failure therefore comes in the
    // middle of spooling.
    f.s.dos().set_free_space({2, 375, 512});
    f.s.dos().set_disk_space(3 * 5 * 8 * 4 + 3);  // four bands of plain rows, then a short write
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    // This 5 counts bands, as 40 does for a whole page. The 5 that close returns below is the
    // result code of the failed write.
    EXPECT_EQ(f.page([] {}), 5) << "the fifth band's write falls short";
    EXPECT_TRUE(f.camera.commands().empty());
    EXPECT_EQ(f.s.info().band_top, 199) << "the page ends as a finished one does";
    EXPECT_EQ(f.s.close(0), 5);
}

// The rows follow the order of the checks: a bad port option ends open before the line is touched,
// while short space and refused files come after the line is set up, so close still has a camera
// to finish.
TEST(ScreenfilmOpen, FailuresAndWhatTheyLeave) {
    struct Case {
        const char* what;
        int port_option;
        // Without a value the emulated disk keeps its own default.
        std::optional<emu::DiskSpace> space;
        bool refuse;
        uint16_t result;
        bool line_set_up;
    } cases[] = {
        {"serial option 5", 5, {}, false, 7, false},
        {"free space 1920 x 200", 3, emu::DiskSpace{2, 375, 512}, false, 0, true},
        {"one byte less", 3, emu::DiskSpace{7, 54857, 1}, false, 6, true},
        {"plane files refused", 3, {}, true, 5, true},
    };
    for (const Case& c : cases) {
        Options o;
        o.port_option = c.port_option;
        Film f(o);
        if (c.space) f.s.dos().set_free_space(*c.space);
        f.s.dos().refuse_creation(c.refuse);
        EXPECT_EQ(f.open(), c.result) << c.what;
        ASSERT_TRUE(f.s.has_info()) << c.what << ": DriverInfo comes before any check";
        EXPECT_EQ(f.s.info().x_max, 639) << c.what;
        EXPECT_EQ(f.camera.setups().size(), c.line_set_up ? 1u : 0u) << c.what;
        EXPECT_EQ(f.camera.modem_control_writes().size(), c.line_set_up ? 1u : 0u) << c.what;
        EXPECT_EQ(f.s.dos().files().size(), c.result == 0 ? 3u : 0u) << c.what;
        EXPECT_EQ(f.s.dos().open_handles(), c.result == 0 ? 3u : 0u) << c.what;
        EXPECT_EQ(f.s.close(1), c.result) << c.what << ": the close reports the failed open";
        EXPECT_EQ(f.camera.received(), c.line_set_up ? "T\r" : "") << c.what << ": the camera is finished where its line was set up";
        EXPECT_TRUE(f.s.dos().files().empty()) << c.what;
    }
}

// A second open without a close first lets go of the first job's plane files,
// also when the second open fails.
TEST(ScreenfilmOpen, OpenOpenCloseLeavesNoFileAndNoHandle) {
    for (bool second_fails : {false, true}) {
        SCOPED_TRACE(second_fails ? "the second open fails" : "both opens succeed");
        Film f;
        ASSERT_EQ(f.open(), 0);
        ASSERT_EQ(f.s.dos().files().size(), 3u);
        // Lets the second open create one plane file and refuses the next, which leaves one file
        // and one handle for close to clear away.
        if (second_fails) f.s.dos().refuse_creation_after(1);
        EXPECT_EQ(f.s.open(), second_fails ? 5 : 0);
        EXPECT_EQ(f.s.dos().files().size(), second_fails ? 1u : 3u) << "only the second open's files";
        EXPECT_EQ(f.s.dos().open_handles(), second_fails ? 1u : 3u);
        EXPECT_EQ(f.s.close(0), second_fails ? 5 : 0);
        EXPECT_TRUE(f.s.dos().files().empty());
        EXPECT_EQ(f.s.dos().open_handles(), 0u);
    }
}

TEST(ScreenfilmOpen, FreeSpaceForFourHundredRows) {
    for (bool enough : {true, false}) {
        Film f({0, 1});
        // 400 rows need 1920 * 400 = 768000 bytes: 2 * 750 * 512 is exactly that, and 19 * 40421 =
        // 767999 is one short.
        f.s.dos().set_free_space(enough ? emu::DiskSpace{2, 750, 512} : emu::DiskSpace{19, 40421, 1});
        EXPECT_EQ(f.open(), enough ? 0 : 6);
    }
}

TEST(ScreenfilmOpen, DriverInfoByLineMode) {
    struct Case {
        int line_mode;
        // Twice the rows on the same film height halve the row spacing, so the aspect goes from
        // 12:5 to 6:5.
        int16_t y_max, aspect_x;
        uint8_t scale;
    } cases[] = {{0, 199, 12, 2}, {1, 399, 6, 4}};
    for (const Case& c : cases) {
        Film f({0, c.line_mode});
        ASSERT_EQ(f.open(), 0);
        const DriverInfo d = f.s.info();
        EXPECT_EQ(d.colour_model, 0);
        EXPECT_EQ(d.min_line_width, 1);
        EXPECT_EQ(d.resolution_scale, c.scale);
        EXPECT_EQ(d.capabilities_5[5], 1);
        EXPECT_EQ(d.row_format, 0);
        EXPECT_EQ(d.x_max, 639);
        EXPECT_EQ(d.y_max, c.y_max);
        EXPECT_EQ(d.aspect_x, c.aspect_x);
        EXPECT_EQ(d.aspect_y, 5);
        EXPECT_EQ(d.device_class, 5);
        EXPECT_EQ(d.capabilities_b[0], 0x10);
        EXPECT_EQ(d.tone_steps, 40);
        EXPECT_EQ(d.band_top, c.y_max);
        // Both ends belong to the band, so five rows run from y_max down to y_max - 4.
        EXPECT_EQ(d.band_bottom, c.y_max - 4);
        EXPECT_EQ(d.work_area_size, 3000);
        EXPECT_NE(d.work_area.segment, 0);
    }
}

// Film type and page rows outside their tables keep the previous value.
TEST(ScreenfilmOpen, OptionValuesOutsideTheTablesAreIgnored) {
    Film f({2, 0});
    f.set_options();
    // Each value is the first one past its table: film types end at 3 and row modes at 1. They are
    // set after the good options and the session is opened directly, so they are the last values
    // the module sees.
    f.s.set_option(1, 4);
    f.s.set_option(2, 2);
    ASSERT_EQ(f.s.open(), 0);
    EXPECT_EQ(f.s.info().y_max, 199);
    f.copies(1);
    f.page([] {});
    ASSERT_FALSE(f.camera.commands().empty());
    EXPECT_EQ(f.camera.commands()[0], "D") << "still film type 2";
}

// Drawing past the page's edges lands on columns 0..639 and the band's rows only.
TEST(ScreenfilmDrawing, EdgesOfThePage) {
    Film f;
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    Drawing d(f);
    // The clip reaches beyond the page on both sides, so the page's own limits have to cut the
    // drawing at columns 0 and 639.
    f.s.set_clip(-100, 0, 2000, 199);
    const auto wide = gradient_rows(1)[0];  // 256 pixels
    f.page([&] {
        d.rect(0, -32768, 1, 32767, {255, 0, 0});
        f.colour(0, 255, 0);
        f.s.draw_span(-50, 700, 100);
        // 60 bytes are 20 pixels. Starting at column -5, pixels 0 to 4 fall off the left edge and
        // 5 to 19 land on columns 0 to 14.
        d.image(-5, 150, {std::vector<uint8_t>(wide.begin(), wide.begin() + 60)});
        // Of 256 pixels from column 630, the first ten reach the page.
        d.image(630, 140, {wide});
    });
    d.model_rect(0, 0, 1, 199, {255, 0, 0});
    // The model is filled in drawing order, as later shapes replace earlier ones: the span and the
    // first image cover the red columns 0 and 1 on their rows. Its rows count from the top, hence
    // 199 - 100.
    for (int x = 0; x < 640; ++x) d.page.at(199 - 100, x) = {0, 255, 0};
    for (int i = 5; i < 20; ++i) d.page.at(199 - 150, i - 5) = {uint8_t(i), uint8_t(255 - i), 0};
    for (int i = 0; i < 10; ++i) d.page.at(199 - 140, 630 + i) = {uint8_t(i), uint8_t(255 - i), 0};
    expect_film_shows(f, d.page);
    EXPECT_EQ(f.s.close(0), 0);
}

}  // namespace
