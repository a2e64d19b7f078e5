// drvhost's screen film recorder: the camera on its line, prompt keys, and each
// exposed frame turned back into the film's levels.
#include <gtest/gtest.h>

#include <fstream>

#include "emulator/module_map.h"
#include "host/job_runner.h"
#include "host/screen_camera_job.h"
#include "host/picture_file.h"
#include "screenfilm_support.h"

namespace {

// A frame as the host reads every picture.
std::vector<uint8_t> read_ppm_pixels(const std::string& path, int& width, int& height) {
    // Width and height go back through the references. The pixels are moved out because returning
    // a member of a local would otherwise copy it.
    host::Picture p = host::read_picture(path);
    width = p.width;
    height = p.height;
    return std::move(p.rgb);
}

TEST(ScreenfilmHost, FramesShowTheLevelsDrawn) {
    // Option 0 picks the line, 1 the film type and 2 the page rows. Value 4 is the second line,
    // hence camera port 1 below; film type 3 asks for a key between copies.
    const host::PageFile job = host::parse_page_file(
        "option 0 4\noption 1 3\noption 2 0\npage copies 2\n  colour 255 0 0\n  rect 10 10 20 20\n"
        "  colour 0 0 255\n  rect 600 150 639 199\nend\n",
        "job");
    emu::DriverSession s(driver_path("screenfilm"));
    s.dos().put_file("\\INIT.ERR", {'w', ' ', 'x', '\r', '\n'});  // no line 53: the fixed text shows
    host::ScreenCameraSetup setup;
    setup.port = 1;
    // One Enter is enough: two copies on the first page have a single prompt, the one between
    // them.
    setup.keys = {0x1C0D};
    host::prepare_screen_camera(s, job, setup);
    host::JobRunner runner(s);
    const host::JobResult result = runner.run(job);
    EXPECT_EQ(result.open_result, 0);
    EXPECT_EQ(result.close_result, 0);
    EXPECT_EQ(s.video().teletype(), "(A0003) Cannot find message in Init.err\n\r\r" + std::string(46, ' ') + "\n\r");

    const std::string prefix = ::testing::TempDir() + "screenfilm-frame";
    ASSERT_EQ(host::write_film_frames(s, ModuleMap::load("screenfilm"), prefix), 2u) << "one frame a copy";
    for (int frame = 1; frame <= 2; ++frame) {
        int w = 0, h = 0;
        const auto px = read_ppm_pixels(prefix + "-" + std::to_string(frame) + ".ppm", w, h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 200);
        // Page row 0 is at the bottom while the picture starts with its top row, so y = 199 is
        // read from picture row 0 and y = 15 from row 184.
        auto at = [&](int x, int y) {  // page coordinates
            const size_t o = (size_t(199 - y) * 640 + size_t(x)) * 3;
            return std::array<uint8_t, 3>{px[o], px[o + 1], px[o + 2]};
        };
        EXPECT_EQ(at(15, 15), (std::array<uint8_t, 3>{255, 0, 0}));
        // Taken on the rectangle's top edge, the page's last row, so a frame turned over or
        // shifted by a row would fail here.
        EXPECT_EQ(at(620, 199), (std::array<uint8_t, 3>{0, 0, 255}));
        EXPECT_EQ(at(300, 100), (std::array<uint8_t, 3>{0, 0, 0}));
    }
}

// A key can be a name, a hexadecimal code or a single character. A camera reply is a command
// letter, an equals sign and the reply, where "none" means silence; without the equals sign it is
// refused.
TEST(ScreenfilmHost, CommandLineWords) {
    EXPECT_EQ(host::parse_key("esc"), 0x011B);
    EXPECT_EQ(host::parse_key("0x3B00"), 0x3B00);
    EXPECT_EQ(host::parse_key("y"), 'y');
    const auto [letter, reply] = host::parse_camera_reply("E=none");
    EXPECT_EQ(letter, 'E');
    EXPECT_TRUE(reply.silent);
    EXPECT_THROW(host::parse_camera_reply("E"), std::runtime_error);
}

}  // namespace
