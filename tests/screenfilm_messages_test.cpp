// The screenfilm operator prompt from init.err as the teletype shows it.
#include <gtest/gtest.h>

#include "screenfilm_support.h"

namespace {
using namespace screenfilm;

// These are BIOS key words, with the scan code above the character. F1 has no character, so its
// low byte is 0.
constexpr uint16_t ENTER = 0x1C0D, ESC_KEY = 0x011B, F1 = 0x3B00;
// Before the key wait the cursor returns to the start of the line. These blanks then overwrite the
// prompt, and the new line follows.
const std::string AFTER_KEY = std::string(46, ' ') + "\n\r";

// Lines 0..52 as "Wn text n", each ended by CR LF.
std::string filler(int lines = 53) {
    std::string t;
    for (int i = 0; i < lines; ++i) t += "W" + std::to_string(i) + " text " + std::to_string(i) + "\r\n";
    return t;
}

struct Shown {
    std::string teletype;
    // Counts the D commands that start an exposure on this film type: 2 when the job went on after
    // the prompt, 1 when it stopped there.
    size_t exposures;
};

// Film type 2 with two copies prompts once, between them.
Shown prompt(const std::optional<std::string>& file, uint16_t key) {
    Film f({2});
    // Without a value no file is created, which is how the missing-file case is set up.
    if (file) f.s.dos().put_file("\\INIT.ERR", std::vector<uint8_t>(file->begin(), file->end()));
    EXPECT_EQ(f.open(), 0);
    // The key is queued before the page is drawn, so it is already there when the module comes to
    // wait for it.
    f.s.keyboard().press(key);
    f.copies(2);
    f.page([] {});
    // Stopping at the prompt is no error: the close returns 0 for Esc as well.
    EXPECT_EQ(f.s.close(0), 0);
    return {f.video.teletype(), size_t(std::count(f.camera.commands().begin(), f.camera.commands().end(), "D"))};
}

TEST(ScreenfilmMessages, WhatThePromptShows) {
    // The filler is 669 bytes and "W53 " is 4, so 2326 x characters bring the file to exactly 2999
    // bytes. One more reaches the size that is refused. The line has no CR, so the end of the file
    // must end it too.
    const std::string big_line = "W53 " + std::string(2999 - filler().size() - 4, 'x');
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::string text;  // shown before the CR and the key wait
    } cases[] = {
        {"line 53 is the 54th line", filler() + "W53 Load the next film\r\nW54 not this\r\n", "Load the next film"},
        {"the hidden word and one blank; a second blank shows", filler() + "word  two  blanks\r\n", " two  blanks"},
        {"backslash n breaks the line", filler() + "W53 first\\nsecond\r\n", "first\n\rsecond"},
        {"a file of 2999 bytes is read", filler() + big_line, big_line.substr(4)},
        {"a file of 3000 bytes is too big", filler() + big_line + "x",
         "(A0002) Cannot read error message. Init.err too big\n\r"},
        {"53 line ends: the empty text after the last", filler(), ""},
        {"52 line ends: no line 53", filler(52) + "W52 last", "(A0003) Cannot find message in Init.err\n\r"},
        {"the 53rd CR is the last byte", filler(52) + "W52 last\r", ""},
        {"a line without a blank has no text", filler() + "W53\r\n", ""},
        {"no file", std::nullopt, "(A0001) Cannot read message. 'init.err' not found\n\r"},
    };
    for (const Case& c : cases) {
        const Shown s = prompt(c.file, ENTER);
        EXPECT_EQ(s.teletype, c.text + "\r" + AFTER_KEY) << c.what;
        EXPECT_EQ(s.exposures, 2u) << c.what;
    }
}

TEST(ScreenfilmMessages, OnlyEscStops) {
    const std::string file = filler() + "W53 Next\r\n";
    struct Case {
        uint16_t key;
        size_t exposures;
    } cases[] = {{ENTER, 2}, {F1, 2}, {'x', 2}, {ESC_KEY, 1}};
    // Each key is tried with a message from the file and with a fixed text, because the wait must
    // behave the same after both.
    for (const Case& c : cases) {
        EXPECT_EQ(prompt(file, c.key).exposures, c.exposures) << std::hex << c.key;
        EXPECT_EQ(prompt(std::nullopt, c.key).exposures, c.exposures) << "a fixed text waits the same";
    }
}

}  // namespace
