// drvhost --printed as the paper: every printing deliverable's preview is its
// whole sheet in square pixels at the stream's resolution, a drawing fitted to
// the page keeps its shape, black prints black in the modes whose dots cover
// their neighbours, PostScript comes out of Ghostscript turned as the printer
// turns it, and a preview that fails leaves the stream intact.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "deliverables.h"
#include "drvhost_run.h"
#include "emulator/driver_session.h"
#include "host/job_runner.h"
#include "host/page_file.h"
#include "host/printed_preview.h"
#include "raster_profiles.h"
#include "scratch_dir.h"

namespace {

struct SheetCase {
    std::string name;
    std::string options;  // page-file option lines
    double width, height;  // the sheet in pixels, from the printer's paper table
    double dpi;            // 0: the stream's dots have no stated size; -1: not checked
    std::string ink = "colour 0 0 0";  // black (the colour spool printers' vector palette: index 1)
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name << " " << c.options; }

std::string option_lines(std::initializer_list<std::pair<int, int>> options) {
    std::string text;
    for (const auto& [n, v] : options) text += "option " + std::to_string(n) + " " + std::to_string(v) + "\n";
    return text;
}

std::vector<SheetCase> sheet_cases() {
    std::vector<SheetCase> all;
    // Raster printers, paper 0: its printable size in tenths of an inch in whole
    // dots of the mode, at the finer of the mode's two resolutions.
    for (const RasterRow& r : raster_rows())
        for (int mode : {0, 1, 2}) {
            const int x = r.x_dpi[mode], y = r.y_dpi[mode], dpi = std::max(x, y);
            all.push_back({r.name, option_lines({{2, mode}}), double(x * r.paper_w[0] / 10) * dpi / x,
                           double(y * r.paper_h[0] / 10) * dpi / y, double(dpi)});
        }
    // PCL page printers: the printable page of letter at the personality's or
    // the resolution option's dots per inch.
    all.push_back({"pcl5", "", 2400, 3000, 300});
    all.push_back({"pcl5", option_lines({{3, 1}}), 2400, 3000, 300});
    all.push_back({"pcl5", option_lines({{3, 2}}), 1200, 1500, 150});
    all.push_back({"pcl5", option_lines({{2, 2}, {3, 1}}), 2338, 3207, 300});
    all.push_back({"pclcolour", "", 1440, 1890, 180});
    all.push_back({"pclcolour", option_lines({{2, 0}}), 720, 945, 90});
    // Colour spool printers, vector and raster mode: the device area in dots.
    const std::pair<const char*, std::pair<int, int>> spool[] = {
        {"cmyspool-a3", {3384, 4983}},      {"cmyspool-wide", {3024, 4800}},   {"cmyspool-wide200", {2048, 3200}},
        {"cmyspool-copies", {3024, 4800}},  {"cmyspool-copies200", {2048, 3200}}, {"cmyspool-fixed", {1600, 2000}},
        {"cmyspool-small", {1600, 2000}},
    };
    for (const auto& [name, area] : spool)
        for (int raster : {0, 1})
            all.push_back({name, option_lines({{2, raster}}), double(area.first), double(area.second), 0,
                           raster ? "colour 0 0 0" : "index 1"});
    // Compact band printers: their page in printer dots (rgb-serial's dots are
    // 4 across to 3 down, so its rows are 4/3 pixels high; threepass from the top
    // of the form to the page's bottom; cmyk-small's half resolution on the
    // printer's full grid).
    all.push_back({"threepass", "", 2432, 2673, 0});
    all.push_back({"threepass", option_lines({{1, 2}, {2, 1}}), 2432, 3225, 0});
    all.push_back({"threepass-wide", option_lines({{2, 2}}), 3392, 4335, 0});
    all.push_back({"udkpage", "", 600, 750, 0});
    all.push_back({"udkpage75", "", 600, 750, 0});
    all.push_back({"rgb-serial", "", 632, 640 * 4.0 / 3, 0});
    all.push_back({"cmyk-large", "", 1728, 2160, 0});
    all.push_back({"cmyk-small", "", 864, 1200, 0});
    all.push_back({"cmyk-small", option_lines({{1, 1}}), 864, 1200, 0});
    all.push_back({"mono-blocks", "", 600, 750, -1});
    return all;
}

host::PrintedPreview preview_of(const std::string& name, const std::string& page_file, int dpi = 100) {
    emu::DriverSession session(driver_path(name));
    host::JobRunner runner(session);
    const host::PageFile job = host::parse_page_file(page_file, "pages", EXAMPLES_DIR);
    const host::JobResult result = runner.run(job);
    return host::printed_preview(name, session, job.options, result.stream, dpi);
}

bool inked(const host::RgbPicture& p, int x, int y) {
    const size_t o = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
    return p.rgb[o] != 255 || p.rgb[o + 1] != 255 || p.rgb[o + 2] != 255;
}
bool black(const host::RgbPicture& p, int x, int y) {
    const size_t o = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
    return p.rgb[o] == 0 && p.rgb[o + 1] == 0 && p.rgb[o + 2] == 0;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
Box ink_box(const host::RgbPicture& p) {
    Box b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (inked(p, x, y)) b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    return b;
}
// Share of the pixels of [x0, x1] x [y0, y1] that `test` holds for.
template <typename Test>
double share(const host::RgbPicture& p, int x0, int y0, int x1, int y1, Test test) {
    long hits = 0, all = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ++all, hits += test(p, x, y) ? 1 : 0;
    return all ? double(hits) / double(all) : 0;
}

// A square frame along the edges of the drawing space, which the host fits onto
// the page as large as it goes, keeping its shape.
std::string frame(const std::string& ink) {
    return "space 1000 1000\npage copies 1\n  " + ink +
           "\n  rect 0 0 1000 10\n  rect 0 990 1000 1000\n  rect 0 0 10 1000\n  rect 990 0 1000 1000\nend\n";
}

class PrintedSheet : public testing::TestWithParam<SheetCase> {};

TEST_P(PrintedSheet, WholeSheetSquareFrameWhiteInside) {
    const SheetCase& c = GetParam();
    const host::PrintedPreview preview = preview_of(c.name, c.options + frame(c.ink));
    ASSERT_EQ(preview.pictures.size(), 1u);
    const host::RgbPicture& p = preview.pictures[0];
    EXPECT_NEAR(p.width, c.width, 1.0);
    EXPECT_NEAR(p.height, c.height, 1.0);
    if (c.dpi >= 0) EXPECT_NEAR(p.dpi, c.dpi, 0.01);

    const Box b = ink_box(p);
    ASSERT_GT(b.width(), 0) << "no ink";
    const int side = std::max(b.width(), b.height());
    EXPECT_LE(std::abs(b.width() - b.height()), 0.01 * side) << b.width() << " x " << b.height();
    // Each of the four sides is there along its length: nothing cut off.
    const int band = std::max(1, side / 100), from = b.x0 + side / 10, to = b.x1 - side / 10;
    const int top = b.y0 + side / 10, bottom = b.y1 - side / 10;
    EXPECT_GT(share(p, from, b.y0, to, b.y0 + band - 1, inked), 0.3) << "top side";
    EXPECT_GT(share(p, from, b.y1 - band + 1, to, b.y1, inked), 0.3) << "bottom side";
    EXPECT_GT(share(p, b.x0, top, b.x0 + band - 1, bottom, inked), 0.3) << "left side";
    EXPECT_GT(share(p, b.x1 - band + 1, top, b.x1, bottom, inked), 0.3) << "right side";
    const int inset = 3 * side / 100;
    EXPECT_EQ(share(p, b.x0 + inset, b.y0 + inset, b.x1 - inset, b.y1 - inset, inked), 0.0) << "ink inside the frame";
}
INSTANTIATE_TEST_SUITE_P(PrintingDeliverables, PrintedSheet, testing::ValuesIn(sheet_cases()), [](const auto& i) {
    std::string n = i.param.name + "_" + std::to_string(i.index);
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

// The modes whose dots are wider than their pitch: the ESC/P 24-pin printers at
// 360 dpi across (their black a screen that the head's dots close up), the ETX
// printers at 72 dpi on the head's 144-dpi grid, cmyk-small at half resolution.
std::vector<SheetCase> wide_dot_cases() {
    std::vector<SheetCase> all;
    for (const char* name : {"escp24colour-wide", "escp24colour-narrow", "escp24-wide", "escp24-narrow"})
        all.push_back({name, option_lines({{2, 2}}), 0, 0, 0});
    for (const char* name : {"etx7-wide", "etx7-narrow"}) all.push_back({name, option_lines({{2, 0}}), 0, 0, 0});
    all.push_back({"cmyk-small", "", 0, 0, 0});
    return all;
}

class WideDots : public testing::TestWithParam<SheetCase> {};

TEST_P(WideDots, ABlackRectanglePreviewsBlack) {
    const SheetCase& c = GetParam();
    const host::PrintedPreview preview =
        preview_of(c.name, c.options + "space 1000 1000\npage copies 1\n  colour 0 0 0\n  rect 250 250 750 750\nend\n");
    ASSERT_EQ(preview.pictures.size(), 1u);
    const host::RgbPicture& p = preview.pictures[0];
    const Box b = ink_box(p);
    ASSERT_GT(b.width(), 10);
    const int in_x = b.width() / 20, in_y = b.height() / 20;
    EXPECT_GE(share(p, b.x0 + in_x, b.y0 + in_y, b.x1 - in_x, b.y1 - in_y, black), 0.95);
}
INSTANTIATE_TEST_SUITE_P(PrintingDeliverables, WideDots, testing::ValuesIn(wide_dot_cases()),
                         [](const auto& i) {
                             std::string n = i.param.name + "_" + std::to_string(i.index);
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sample_page() { return file_text(std::string(EXAMPLES_DIR) + "/sample-page.txt"); }

// The sample page (its frame at 100..1100 of a 1200 space, its red box at
// 200..500 x 600..900, y up) printed by Ghostscript lands, turned a quarter
// counter-clockwise as the prolog's 90 rotate turns it, where a raster printer
// puts it: the frame centred on the letter sheet and square, the box inside it.
TEST(PrintedPostscript, SampleFrameWhereTheRasterPrintersPutItTurned) {
    const host::PrintedPreview ps = preview_of("postscript", sample_page(), 50);
    const host::PrintedPreview raster = preview_of("escp24-wide", sample_page());
    ASSERT_EQ(ps.pictures.size(), 1u);
    ASSERT_EQ(raster.pictures.size(), 1u);
    const host::RgbPicture& p = ps.pictures[0];
    EXPECT_EQ(p.width, 425);  // letter at 50 dpi
    EXPECT_EQ(p.height, 550);
    EXPECT_EQ(p.dpi, 50);
    // Ink around position u across, v down inside the frame (0..1).
    auto at = [](const host::RgbPicture& pic, const Box& b, double u, double v) {
        const int x = int(b.x0 + u * b.width()), y = int(b.y0 + v * b.height()), r = b.width() / 40;
        return share(pic, x - r, y - r, x + r, y + r, inked) > 0.2;
    };
    for (const host::RgbPicture* pic : {&p, &raster.pictures[0]}) {
        const Box b = ink_box(*pic);
        EXPECT_LE(std::abs(b.width() - b.height()), 0.01 * b.width() + 1);
        EXPECT_NEAR((b.x0 + b.x1) / 2.0, pic->width / 2.0, 0.01 * pic->width);
        EXPECT_NEAR((b.y0 + b.y1) / 2.0, pic->height / 2.0, 0.01 * pic->height);
    }
    // The red box's centre: 0.25 across and 0.35 down in the frame on the raster
    // printer; turned, 0.35 across and 0.75 down.
    const Box rb = ink_box(raster.pictures[0]), pb = ink_box(p);
    EXPECT_TRUE(at(raster.pictures[0], rb, 0.25, 0.35));
    EXPECT_TRUE(at(p, pb, 0.35, 0.75));
    EXPECT_FALSE(at(p, pb, 0.25, 0.35)) << "the page is not turned";
}

// Where the printer makes the copies (a copies command, PostScript's /#copies),
// each copy is a sheet of its own, as where the host draws the page again.
TEST(PrintedCopies, OnePicturePerPrintedCopy) {
    for (const char* name : {"pcl-copies300", "pcl5", "mono-blocks", "cmyspool-copies", "postscript", "escp24-wide"}) {
        const host::PrintedPreview preview =
            preview_of(name, "page copies 2\n  colour 0 0 0\n  rect 100 100 300 300\nend\n", 20);
        EXPECT_EQ(preview.pictures.size(), 2u) << name;
    }
}

int run(const std::string& args) { return run_drvhost(args).exit_code; }

// The plotter's stream with coordinates at the ends of the 16-bit range: the
// stream is the same with --printed as without, and previews as the plotter
// draws it. A preview that cannot be written is a warning with status 3, and the
// stream is written all the same.
TEST(PrintedPreviewFailure, StreamWrittenAndWarned) {
    const ScratchDir scratch("preview-failure");
    const std::string dir = scratch.path.string();
    {
        std::ofstream(dir + "/far.txt") << "page copies 1\n  colour 0 0 0\n  polyline -32000 -32000 32000 32000\n"
                                           "  rect -32000 100 32000 200\nend\n";
    }
    const std::string base = driver_path("hpgl") + " " + dir + "/far.txt -o ";
    ASSERT_EQ(run(base + dir + "/plain.bin >/dev/null 2>&1"), 0);
    EXPECT_EQ(run(base + dir + "/previewed.bin --printed " + dir + "/far >/dev/null 2>&1"), 0);
    const std::string plain = file_text(dir + "/plain.bin");
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(file_text(dir + "/previewed.bin"), plain);
    EXPECT_TRUE(std::filesystem::exists(dir + "/far-1.png"));

    std::filesystem::remove(dir + "/previewed.bin");
    EXPECT_EQ(run(base + dir + "/previewed.bin --printed " + dir + "/no-such-folder/far >/dev/null 2>" + dir +
                  "/warning"),
              3);
    EXPECT_EQ(file_text(dir + "/previewed.bin"), plain);
    const std::string warning = file_text(dir + "/warning");
    EXPECT_NE(warning.find("hpgl"), std::string::npos) << warning;
}

}  // namespace
