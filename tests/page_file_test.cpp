// The command-line host's page file and the job it drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/job_runner.h"
#include "host/page_file.h"

namespace {
using host::Command;
using host::PageFileError;
using host::parse_page_file;

// One job text mixes both option kinds with two pages, so the checks below also cover file order,
// the copies default and comments at the start and the end of a line.
TEST(PageFile, ParsesOptionsPagesAndCommands) {
    const host::PageFile f = parse_page_file(
        "# a job\n"
        "option 1 3\n"
        "string-option -1 \"C:\\\\SPOOL\\\\\"\n"
        "page copies 2\n"
        "  colour 255 0 10\n"
        "  rect 0 0 10 -5   # trailing comment\n"
        "  polyline closed 1 2 3 4\n"
        "  path\n"
        "end\n"
        "page\n"
        "  arc 1 2 3 4 0 3600\n"
        "end\n",
        "job");
    ASSERT_EQ(f.options.size(), 2u);
    EXPECT_EQ(f.options[0].number, 1);
    EXPECT_EQ(f.options[0].value, 3);
    // String options share one list with the numeric ones, in file order; is_string tells them
    // apart, and the number may be negative.
    EXPECT_TRUE(f.options[1].is_string);
    EXPECT_EQ(f.options[1].number, -1);
    // Two layers of escaping are undone: four backslashes in this source reach the parser as two,
    // and it stores one.
    EXPECT_EQ(f.options[1].text, "C:\\SPOOL\\");
    ASSERT_EQ(f.pages.size(), 2u);
    EXPECT_EQ(f.pages[0].copies, 2);
    // Four commands, because colour counts as one and takes index 0. ASSERT stops the test here,
    // since the lines below index into the list.
    ASSERT_EQ(f.pages[0].commands.size(), 4u);
    EXPECT_EQ(f.pages[0].commands[1].kind, Command::rect);
    EXPECT_EQ(f.pages[0].commands[1].args, (std::vector<int16_t>{0, 0, 10, -5}));
    // The word closed becomes a flag and is not stored among the values, so args holds just the
    // four coordinates.
    EXPECT_TRUE(f.pages[0].commands[2].closed);
    EXPECT_EQ(f.pages[0].commands[2].args.size(), 4u);
    EXPECT_EQ(f.pages[1].copies, 1);
    EXPECT_EQ(f.pages[1].commands[0].kind, Command::arc);
}

TEST(PageFile, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The number after "job:" counts lines from 1 and names the faulty line: blob stands on the
    // second line of its text, hence job:2.
    const Case cases[] = {
        {"page\n  blob 1\nend\n", "job:2: unknown command 'blob'"},
        {"option 1 x\n", "job:1: bad number 'x'"},
        {"page\n  span 1 2\nend\n", "job:2: wrong number of values"},
        {"page\n  span 1 2 99999\nend\n", "job:2: bad number '99999'"},
        {"page\n  colour 256 0 0\nend\n", "job:2: bad number '256'"},
        {"page\n  polygon 1 2 3\nend\n", "job:2: 'polygon' needs X Y pairs"},
        {"span 1 2 3\n", "job:1: unknown command 'span' outside a page"},
        {"page\n  rect 0 0 1 1\n", "the last page has no 'end'"},
        {"string-option -1 \"open\n", "job:1: unterminated text"},
        {"page\n  image 0 0 missing.ppm\nend\n", "job:2: cannot open picture"},
        {"page\n  image 0 0 pic.ppm 0 10\nend\n", "job:2: bad number '0'"},
        {"space 0 100\n", "job:1: bad number '0'"},
        {"space 100 -5\n", "job:1: bad number '-5'"},
        {"page\nend\nspace 10 10\n", "job:3: 'space' comes before the first page"},
        {"page\n  polygon 0 0 10 10\nend\n", "job:2: 'polygon' needs at least 3 points"},
        {"page\n  arc 5 5 0 4 0 900\nend\n", "job:2: an arc's radii must not be 0"},
        {"page\n  arc 5 5 4 0 0 900\nend\n", "job:2: an arc's radii must not be 0"},
    };
    for (const Case& c : cases) {
        try {
            // No picture can be opened under this third argument, which missing.ppm relies on. The
            // pic.ppm row still expects a bad number, so the size 0 must be rejected before the
            // picture is opened.
            parse_page_file(c.text, "job", "/nonexistent");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const PageFileError& e) {
            // A substring search, so the full message may carry more text around the expected
            // part.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(PageFile, PicturesAndTheirRowFormats) {
    // The inner block closes the stream before read_picture opens the path; without it the bytes
    // could still sit in the buffer.
    const std::string path = testing::TempDir() + "/two.ppm";
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n# two pixels\n2 1\n255\n";
        const uint8_t px[] = {255, 255, 255, 0, 250, 200};
        out.write(reinterpret_cast<const char*>(px), sizeof px);
    }
    const host::Picture p = host::read_picture(path);
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 1);
    EXPECT_EQ(host::image_rows_for(p, 0, 0), (std::vector<std::vector<uint8_t>>{{255, 255, 255, 0, 250, 200}}));
    // One bit a pixel, most significant first, 1 = light.
    EXPECT_EQ(host::image_rows_for(p, 0, 1), (std::vector<std::vector<uint8_t>>{{0xC0}}));
    // Three planes R, G, B.
    EXPECT_EQ(host::image_rows_for(p, 0, 2), (std::vector<std::vector<uint8_t>>{{0x80}, {0xC0}, {0xC0}}));
    // Bit rows lie on the page's byte grid: at x = 7 the two pixels are the
    // last bit of byte 0 and the first of byte 1.
    EXPECT_EQ(host::image_rows_for(p, 0, 1, 7), (std::vector<std::vector<uint8_t>>{{0x01, 0x80}}));
    // Negative positions use the same grid: -3 & 7 is 5, so the two light pixels take bits 5 and 6
    // from the left, 0x04 | 0x02 = 0x06.
    EXPECT_EQ(host::image_rows_for(p, 0, 1, -3), (std::vector<std::vector<uint8_t>>{{0x06}}));
    EXPECT_EQ(host::image_rows_for(p, 0, 2, 7),
              (std::vector<std::vector<uint8_t>>{{0x01, 0x00}, {0x01, 0x80}, {0x01, 0x80}}));
    // Only x & 7 shifts the row; whole bytes to the left are not included. 17 & 7 is 1, so two
    // light pixels give 0x40 | 0x20 = 0x60, and red, dark in the second pixel, gives 0x40.
    EXPECT_EQ(host::image_rows_for(p, 0, 2, 17), (std::vector<std::vector<uint8_t>>{{0x40}, {0x60}, {0x60}}));
}

// A module that answers end_band with its data paragraph (the bare-return
// default) would be asked for passes forever: the host gives up and says so.
TEST(JobRunner, PageThatNeverEndsIsReported) {
    emu::DriverSession s(std::string(DRIVER_DIR) + "/threepass.drv");
    host::JobRunner runner(s);
    runner.set_max_passes(5);
    const host::PageFile f = parse_page_file("page\nend\n", "job");
    // An empty page is enough, as the passes depend on end_band's answer and not on drawing.
    EXPECT_THROW(runner.run(f), std::runtime_error);
}

TEST(JobRunner, RunsOptionsOpenPagesAndClose) {
    emu::DriverSession s(std::string(TEST_DRIVER_DIR) + "/fixture.drv");
    host::JobRunner runner(s);
    const host::PageFile f = parse_page_file("option 1 5\npage\n  span 1 2 3\nend\npage\nend\n", "job");
    const host::JobResult r = runner.run(f);
    EXPECT_EQ(r.open_result, 0);
    ASSERT_EQ(r.passes.size(), 2u) << "end_band of the fixture returns 0: one pass a page";
    const auto& calls = s.channel().calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().params[1], 0x0780);
    // The test never closes the session itself, so run has to do it, after the last page.
    EXPECT_EQ(calls.back().kind, emu::ChannelCall::close);
    // The span's values 1, 2, 3 as 16-bit words, low byte first. Matching the very end also shows
    // that the empty second page and the close add no bytes.
    const std::vector<uint8_t> expected_tail = {1, 0, 2, 0, 3, 0};
    // With fewer than six bytes, end() - 6 would point before the start of the stream.
    ASSERT_GE(r.stream.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(r.stream.end() - 6, r.stream.end()), expected_tail);
}

}  // namespace
