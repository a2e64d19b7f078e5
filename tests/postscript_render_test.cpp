// The postscript module's page programs interpreted by Ghostscript: every page
// runs without an error and puts ink where the drawing put it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "deliverables.h"
#include "ghostscript_support.h"
#include "emulator/driver_session.h"
#include "host/job_runner.h"
#include "host/page_file.h"

namespace {
using namespace gs_support;
namespace fs = std::filesystem;
using emu::DriverSession;

// Each test drives the postscript module, from page-file text through run_pages or by direct
// DriverSession calls, and hands the resulting program to Ghostscript for rasterising. Expected
// positions stay in device units: to_pixel carries them to the raster, dark_at probes single
// points and ink_split counts ink inside and outside a box. Tests check the status and the page
// count before they look at pixels, since a failed run may have no page to index.
constexpr double DPI = 36;
constexpr double PAGE_W = 612, PAGE_H = 792;  // letter, in points

// The shell returns a non-zero status when gs cannot be found or run, and its output is discarded.
bool ghostscript_missing() { return std::system("gs --version >/dev/null 2>&1") != 0; }

// A macro because FAIL() returns from the function it stands in: it has to end the test body
// itself. A missing interpreter fails the test rather than skipping it.
#define REQUIRE_GHOSTSCRIPT() \
    if (ghostscript_missing()) FAIL() << "Ghostscript (gs) is needed: install Debian's ghostscript package"

// Device units to page pixels, as the prolog maps the full picture box: turned
// by 90 degrees, centred and scaled to fit the page inset by 5 points.
struct Pixel {
    // Fractions are kept here; callers truncate to int to pick the raster cell.
    double col, row;
};
// The smaller ratio wins so that both sides fit: 782 / 2999 is about 0.261 and 602 / 1999 about
// 0.301, so the long side decides. At 36 dpi one pixel then spans about 7.7 device units.
const double SCALE = std::min((PAGE_H - 10) / 2999, (PAGE_W - 10) / 1999);
// Device x runs up the page and device y runs from right to left; the row is subtracted from the
// page height because raster rows count from the top. For example (500, 1000) lands near column
// 153, row 328, and (2500, 1000) near column 153, row 68, so a horizontal device line becomes a
// vertical one in the raster.
Pixel to_pixel(double x, double y) {
    const double px = PAGE_W / 2 - SCALE * (y - 999.5);
    const double py = PAGE_H / 2 + SCALE * (x - 1499.5);
    return {px * DPI / 72, (PAGE_H - py) * DPI / 72};
}

// Two opposite corners in device units, in either order, as ink_split sorts them after mapping.
struct DeviceBox {
    int x0, y0, x1, y1;
};

bool dark_at(const Raster& r, int x, int y) {
    const Pixel p = to_pixel(x, y);
    return r.at(int(p.col), int(p.row)) < 128;
}

// Dark pixels inside the box (grown by margin pixels) and outside it.
std::pair<int, int> ink_split(const Raster& r, DeviceBox b, double margin) {
    // The turn swaps and reverses the axes, so the first corner may map to the larger column and
    // row; min and max restore the order before the margin is added.
    const Pixel a = to_pixel(b.x0, b.y0), c = to_pixel(b.x1, b.y1);
    const double c0 = std::min(a.col, c.col) - margin, c1 = std::max(a.col, c.col) + margin;
    const double r0 = std::min(a.row, c.row) - margin, r1 = std::max(a.row, c.row) + margin;
    int inside = 0, outside = 0;
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            // Same threshold as dark_at: grey 90 counts as ink, grey 128 and lighter does not.
            if (r.at(col, row) >= 128) continue;
            const bool in = col >= c0 && col <= c1 && row >= r0 && row <= r1;
            (in ? inside : outside) += 1;
        }
    return {inside, outside};
}

// Runs page-file text through a fresh session, so no state carries over between calls. base_dir is
// passed to the parser for pictures named in the text.
std::vector<uint8_t> run_pages(const std::string& pages, const std::string& base_dir = ".") {
    DriverSession session(driver_path("postscript"));
    host::JobRunner runner(session);
    const host::JobResult result = runner.run(host::parse_page_file(pages, "pages", base_dir));
    return result.stream;
}

struct PrimitiveCase {
    const char* name;
    // Set between "page" and "end" by the test, so it holds neither.
    std::string commands;        // page-file lines of one page
    DeviceBox box;               // where the drawing lies
    // Either list may be empty: the dashed arc names no dark point and relies on the ink count in
    // its box.
    std::vector<std::pair<int, int>> dark, white;  // device points that must be inked or left blank
};

// Arc angles are in tenths of a degree. The circle arc from 0 to 900 is a quarter circle of radius
// 400 about (1500, 1000), and its 45 degree point is 1500 + 283, 1000 + 283, hence (1783, 1283).
// Turned by another 900, the same point moves to (1217, 1283).
const PrimitiveCase PRIMITIVES[] = {
    {"span", "span 500 2500 1000", {500, 1000, 2500, 1000}, {{1500, 1000}}, {{1500, 1100}}},
    {"rectangle", "rect 1000 500 2000 1500", {1000, 500, 2000, 1500}, {{1500, 1000}, {1050, 550}}, {{500, 1000}}},
    {"polyline", "width 20\npolyline 500 500 2500 500 2500 1500", {500, 500, 2500, 1500},
     {{1500, 500}, {2500, 1000}}, {{1500, 1000}, {1000, 1500}}},
    {"closed polyline", "width 20\npolyline closed 500 500 2500 500 2500 1500 500 1500", {500, 500, 2500, 1500},
     {{500, 1000}}, {{1500, 1000}}},
    {"polygon", "polygon 500 500 2500 500 1500 1500", {500, 500, 2500, 1500}, {{1500, 800}}, {{700, 1300}}},
    {"compound path with a hole",
     "path\npolygon 500 500 2500 500 2500 1500 500 1500\npolygon 1200 800 1800 800 1800 1200 1200 1200\npath",
     {500, 500, 2500, 1500}, {{700, 1000}, {2300, 1000}}, {{1500, 1000}}},
    {"circle arc", "width 20\narc 1500 1000 400 400 0 900", {1500, 1000, 1900, 1400}, {{1783, 1283}},
     {{1100, 1000}, {1500, 600}}},
    {"turned circle arc", "width 20\narc 1500 1000 400 400 0 900 900", {1100, 1000, 1500, 1400}, {{1217, 1283}},
     {{1783, 1283}}},
    {"ellipse arc", "width 20\narc 1500 1000 600 300 0 1800", {900, 1000, 2100, 1300}, {{1500, 1300}},
     {{1500, 700}, {1500, 1000}}},
    {"dashed ellipse arc", "width 8\nstyle 5\narc 1500 1000 600 300 0 1800 300", {900, 700, 2100, 1400},
     {}, {{1500, 1000}}},
    {"filled circle", "ellipse 1500 1000 400 400", {1100, 600, 1900, 1400}, {{1500, 1000}, {1850, 1000}},
     {{1150, 650}}},
    {"filled turned ellipse", "ellipse 1500 1000 600 200 900", {1300, 400, 1700, 1600}, {{1500, 1000}, {1500, 1500}},
     {{2000, 1000}}},
    {"circle pie", "pie 1500 1000 500 500 0 900", {1500, 1000, 2000, 1500}, {{1700, 1200}}, {{1300, 800}}},
    {"ellipse pie", "pie 1500 1000 600 300 0 900", {1500, 1000, 2100, 1300}, {{1700, 1100}}, {{1300, 900}}},
    {"grey rectangle", "grey 90\nrect 1000 500 2000 1500", {1000, 500, 2000, 1500}, {{1500, 1000}}, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class PostscriptRender : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(PostscriptRender, InkWhereTheDrawingIs) {
    REQUIRE_GHOSTSCRIPT();
    const PrimitiveCase& c = GetParam();
    const Rendered r = ghostscript(DPI, run_pages("page\n" + c.commands + "\nend\n"));
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.pages.size(), 1u) << r.log;
    const Raster& page = r.pages[0];
    // Three pixels are about 23 device units, enough for half of a 20 unit stroke plus rounding to
    // whole pixels.
    const auto [inside, outside] = ink_split(page, c.box, 3);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0) << "ink far outside the drawing";
    for (auto [x, y] : c.dark) EXPECT_TRUE(dark_at(page, x, y)) << "no ink at " << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_FALSE(dark_at(page, x, y)) << "ink at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Primitives, PostscriptRender, testing::ValuesIn(PRIMITIVES),
                         [](const testing::TestParamInfo<PrimitiveCase>& i) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "circle pie" becomes circle_pie. The cast keeps
                             // isalnum defined for negative char values.
                             std::string n;
                             for (char c : std::string(i.param.name)) n += isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

TEST(PostscriptRenderPages, GreyLevelsAreTheHostsLevels) {
    REQUIRE_GHOSTSCRIPT();
    const Rendered r = ghostscript(DPI, run_pages("page\ngrey 128\nrect 1000 500 2000 1500\ngrey 255\n"
                                             "rect 1400 900 1600 1100\nend\n"));
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    // The first point lies in the large rectangle but outside the small one, the second at the
    // centre of the small one. White must cover the grey already there, not leave it showing.
    const Pixel mid = to_pixel(1200, 700), centre = to_pixel(1500, 1000);
    EXPECT_NEAR(r.pages[0].at(int(mid.col), int(mid.row)), 128, 8);
    EXPECT_EQ(r.pages[0].at(int(centre.col), int(centre.row)), 255);
}

// Along a horizontal line of each dash style: solid has no gaps, the others do.
TEST(PostscriptRenderPages, DashStyles) {
    REQUIRE_GHOSTSCRIPT();
    std::string pages;
    for (int style = 0; style < 8; ++style)
        pages += "page\nwidth 12\nstyle " + std::to_string(style) + "\npolyline 500 1000 2500 1000\nend\n";
    const Rendered r = ghostscript(DPI, run_pages(pages));
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.pages.size(), 8u);
    for (int style = 0; style < 8; ++style) {
        int dark = 0, light = 0;
        // Samples start and stop 100 units inside the line's ends, so blank paper beyond them
        // cannot pass for a gap. A step of 4 units is finer than a pixel, so no pixel along the
        // line is skipped.
        for (int x = 600; x <= 2400; x += 4) (dark_at(r.pages[size_t(style)], x, 1000) ? dark : light) += 1;
        EXPECT_GT(dark, 0) << "style " << style;
        if (style == 0) EXPECT_EQ(light, 0) << "a solid line has no gaps";
        else EXPECT_GT(light, 0) << "style " << style << " shows no gaps";
    }
}

TEST(PostscriptRenderPages, GreyImage) {
    REQUIRE_GHOSTSCRIPT();
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir_template[] = "/tmp/ps-picture-XXXXXX";
    const fs::path dir = mkdtemp(dir_template);
    // 4 x 3 pixels: the left half black, the right half white (an odd height).
    std::ofstream(dir / "half.ppm") << "P3 4 3 255\n"
                                       "0 0 0 0 0 0 255 255 255 255 255 255\n"
                                       "0 0 0 0 0 0 255 255 255 255 255 255\n"
                                       "0 0 0 0 0 0 255 255 255 255 255 255\n";
    const std::vector<uint8_t> program =
        run_pages("page\nimage 1000 1400 half.ppm 800 600\nrect 2500 1000 2600 1100\nend\n", dir.string());
    // The finished program is already in memory, so the picture is no longer needed, even when an
    // assertion below ends the test.
    fs::remove_all(dir);
    const Rendered r = ghostscript(DPI, program);
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    const Raster& page = r.pages[0];
    // The image spans x 1000 to 1800 and hangs down from y = 1400 to 800, so its halves meet at x
    // = 1400 and these two points sit in the middle of each.
    EXPECT_TRUE(dark_at(page, 1200, 1100));
    EXPECT_FALSE(dark_at(page, 1600, 1100));
    EXPECT_TRUE(dark_at(page, 2550, 1050)) << "drawing after the image still reaches the page";
    // One box around both the image and the rectangle drawn after it.
    const auto [inside, outside] = ink_split(page, {1000, 800, 2600, 1400}, 3);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(PostscriptRenderPages, PagesAndCopies) {
    REQUIRE_GHOSTSCRIPT();
    // A copy count belongs to its own page: 3 copies followed by a plain page give 3 + 1 = 4, not
    // 6.
    const struct {
        std::string pages;
        size_t expected;
    } cases[] = {
        {"page\nrect 0 0 100 100\nend\npage\nrect 0 0 100 100\nend\n", 2},
        {"page copies 3\nrect 0 0 100 100\nend\npage\nspan 0 100 0\nend\n", 4},
        {"page copies 2\nrect 0 0 100 100\nend\npage copies 2\nspan 0 100 0\nend\n", 4},
    };
    for (const auto& c : cases) {
        const Rendered r = ghostscript(DPI, run_pages(c.pages));
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.pages.size(), c.expected) << c.pages;
    }
}

// Pages the host leaves unfinished, or ends with an abort, still make a whole
// program for the printer.
TEST(PostscriptRenderPages, UnfinishedPagesStayWhole) {
    REQUIRE_GHOSTSCRIPT();
    const struct {
        const char* name;
        std::function<void(DriverSession&)> first_page;
        // For the short image, one row of five covers y 1400 to 1320 and its first pixel x 1000 to
        // 1400, so (1200, 1350) lies in the only row sent.
        std::pair<int, int> ink;  // a device point the first page inks
    } cases[] = {
        {"image short of rows", [](DriverSession& s) {
             s.begin_image({1000, 1400, 2, 5, 800, 400});
             s.image_row({0, 0, 0, 0, 0, 0});
         },
         {1200, 1350}},
        {"compound path left open", [](DriverSession& s) {
             s.toggle_path();
             s.fill_polygon({{1000, 500}, {2000, 500}, {2000, 1500}, {1000, 1500}});
         },
         {1200, 1000}},
        {"flat clip box", [](DriverSession& s) {
             s.set_clip(100, 100, 100, 500);
             s.fill_rect(1000, 500, 2000, 1500);
         },
         {1200, 1000}},
    };
    // Both ways of closing must yield the same two pages; only the abort adds a byte at the end.
    for (uint16_t abort : {0, 1}) {
        for (const auto& c : cases) {
            DriverSession s(driver_path("postscript"));
            s.set_clip(0, 0, 2999, 0);  // flat: kept out, and the open completes the box
            s.open();
            s.begin_band();
            c.first_page(s);
            // Called with the image, path or clip still as the first page left it, so the page has
            // to be completed from here on.
            s.end_band();
            s.begin_band();
            s.fill_rect(1400, 900, 1600, 1100);
            s.end_band();
            s.close(abort);
            std::vector<uint8_t> program = s.channel().stream();
            if (abort) {
                ASSERT_FALSE(program.empty());
                EXPECT_EQ(program.back(), 0x03) << c.name;
                // The closing 0x03 has been checked; Ghostscript gets only the program before it.
                program.pop_back();
            }
            const Rendered r = ghostscript(DPI, program);
            ASSERT_EQ(r.status, 0) << c.name << "\n" << r.log;
            ASSERT_EQ(r.pages.size(), 2u) << c.name;
            EXPECT_TRUE(dark_at(r.pages[0], c.ink.first, c.ink.second)) << c.name;
            EXPECT_TRUE(dark_at(r.pages[1], 1500, 1000)) << c.name;
            // Ink outside this rectangle would mean that a picture, path or drawing of the first
            // page had leaked into the second.
            const auto [inside, outside] = ink_split(r.pages[1], {1400, 900, 1600, 1100}, 3);
            EXPECT_GT(inside, 0) << c.name;
            EXPECT_EQ(outside, 0) << c.name << ": the second page starts clean";
        }
    }
}

}  // namespace
