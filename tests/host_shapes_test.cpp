// Shapes a module leaves to its default routine, drawn by the host through the
// module's span slot: the same page through the postscript module (which draws
// them itself), rendered by Ghostscript, inks the same dots to within one dot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "ghostscript_support.h"
#include "host/job_runner.h"
#include "host/page_file.h"
#include "host/page_program.h"

namespace {
using namespace gs_support;
using emu::DriverSession;

// The postscript module's 3000 x 2000 space on letter paper, turned by 90
// degrees and fitted into the page inset by 5 points; rendered so finely that a
// device unit is about one pixel.
constexpr double PAGE_W = 612, PAGE_H = 792;
const double SCALE = std::min((PAGE_H - 10) / 2999, (PAGE_W - 10) / 1999);
const double DPI = std::ceil(72 / SCALE);
constexpr int X_MAX = 2999, Y_MAX = 1999;

bool ps_dark(const Raster& r, int x, int y) {
    const double px = PAGE_W / 2 - SCALE * (y - 999.5), py = PAGE_H / 2 + SCALE * (x - 1499.5);
    return r.at(int(px * DPI / 72), int((PAGE_H - py) * DPI / 72)) < 128;
}

uint32_t mask_of(const std::string& deliverable) {
    DriverSession session(driver_path(deliverable));
    session.open();
    return host::module_view(session).default_slots;
}

constexpr uint32_t bit(uint16_t s) { return 1u << s; }

struct ShapeCase {
    const char* name;
    std::function<std::string(int, int)> commands;  // drawn with its cell's lower left corner at (x, y)
};

std::string at(int x, int y, std::initializer_list<int> offsets) {
    std::string s;
    bool is_x = true;
    for (int v : offsets) s += " " + std::to_string(v + (is_x ? x : y)), is_x = !is_x;
    return s;
}

const ShapeCase SHAPES[] = {
    {"thin line", [](int x, int y) { return "polyline" + at(x, y, {10, 10, 380, 200, 100, 390}); }},
    {"thick bent line", [](int x, int y) { return "width 24\npolyline" + at(x, y, {40, 40, 360, 120, 60, 360}); }},
    {"thick closed line", [](int x, int y) { return "width 16\npolyline closed" + at(x, y, {40, 40, 360, 40, 200, 360}); }},
    {"thin dashed style 3", [](int x, int y) { return "style 3\npolyline" + at(x, y, {10, 200, 390, 220}); }},
    {"thick style 1", [](int x, int y) { return "width 10\nstyle 1\npolyline" + at(x, y, {20, 20, 380, 380}); }},
    {"thick style 2", [](int x, int y) { return "width 10\nstyle 2\npolyline" + at(x, y, {20, 200, 380, 200, 380, 380}); }},
    {"thick style 4", [](int x, int y) { return "width 8\nstyle 4\npolyline" + at(x, y, {20, 380, 380, 20}); }},
    {"thick style 5", [](int x, int y) { return "width 8\nstyle 5\npolyline" + at(x, y, {20, 100, 380, 100, 200, 380}); }},
    {"thick style 6", [](int x, int y) { return "width 6\nstyle 6\npolyline" + at(x, y, {20, 20, 380, 60, 20, 380}); }},
    {"thick style 7", [](int x, int y) { return "width 6\nstyle 7\npolyline closed" + at(x, y, {40, 40, 360, 40, 360, 360}); }},
    {"concave polygon",
     [](int x, int y) { return "polygon" + at(x, y, {20, 20, 380, 20, 380, 380, 200, 120, 20, 380}); }},
    {"self-crossing polygon", [](int x, int y) { return "polygon" + at(x, y, {20, 20, 380, 380, 380, 20, 20, 380}); }},
    {"polygon with a hole",
     [](int x, int y) {
         return "path\npolygon" + at(x, y, {20, 20, 380, 20, 380, 380, 20, 380}) + "\npolygon" +
                at(x, y, {120, 120, 280, 120, 200, 300}) + "\npath";
     }},
    {"thick arc", [](int x, int y) { return "width 12\narc" + at(x, y, {200, 200}) + " 170 170 300 2400"; }},
    {"thin turned ellipse arc", [](int x, int y) { return "arc" + at(x, y, {200, 200}) + " 180 80 1800 900 450"; }},
    {"dashed ellipse arc", [](int x, int y) { return "width 6\nstyle 5\narc" + at(x, y, {200, 200}) + " 180 100 0 2700 300"; }},
    {"turned ellipse", [](int x, int y) { return "ellipse" + at(x, y, {200, 200}) + " 180 70 600"; }},
    {"circle", [](int x, int y) { return "ellipse" + at(x, y, {200, 200}) + " 150 150"; }},
    {"turned pie", [](int x, int y) { return "pie" + at(x, y, {200, 200}) + " 180 110 200 1500 -300"; }},
    {"pie across zero", [](int x, int y) { return "pie" + at(x, y, {200, 200}) + " 160 160 3000 600"; }},
};

constexpr int CELL = 480, COLUMNS = 6;
int cell_x(size_t i) { return 30 + int(i % COLUMNS) * CELL; }
int cell_y(size_t i) { return 30 + int(i / COLUMNS) * CELL; }

std::string page_of_shapes() {
    std::string page = "page\n";
    for (size_t i = 0; i < std::size(SHAPES); ++i)
        page += "width 1\nstyle 0\n" + SHAPES[i].commands(cell_x(i), cell_y(i)) + "\n";
    return page + "end\n";
}

TEST(HostShapes, DrawingSlotsThatAreTheDefaultRoutineAreFoundInTheLiveTable) {
    const uint32_t shapes = bit(slot::draw_polyline) | bit(slot::draw_arc) | bit(slot::fill_polygon) |
                            bit(slot::fill_ellipse) | bit(slot::fill_pie);
    EXPECT_EQ(mask_of("escp24colour-wide") & shapes, shapes);
    EXPECT_EQ(mask_of("escp24colour-wide") & (bit(slot::draw_span) | bit(slot::fill_rect)), 0u);
    EXPECT_EQ(mask_of("postscript") & (shapes | bit(slot::draw_span) | bit(slot::fill_rect)), 0u);
}

// The host's dots for the page as a raster module with the default routine in
// the shape slots gets them: only span calls, never a call of a shape slot.
std::vector<uint8_t> host_dots(const host::PageFile& job) {
    host::ModuleView view;
    view.has_info = true;
    view.x_max = X_MAX;
    view.y_max = Y_MAX;
    view.default_slots = mask_of("escp24colour-wide");
    std::vector<uint8_t> dots(size_t(X_MAX + 1) * (Y_MAX + 1), 0);
    for (const host::HostStep& s : host::compile_page(job, job.pages[0], view)) {
        if (s.kind != host::HostStep::call) continue;
        EXPECT_FALSE(view.is_default(s.slot)) << "a call of slot " << int(s.slot);
        if (s.slot != slot::draw_span) continue;
        for (int x = int16_t(s.words[0]); x <= int16_t(s.words[1]); ++x) dots[size_t(int16_t(s.words[2])) * (X_MAX + 1) + x] = 1;
    }
    return dots;
}

TEST(HostShapes, InkTheDotsThePostscriptModuleInks) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) FAIL() << "Ghostscript (gs) is needed";
    const host::PageFile job = host::parse_page_file(page_of_shapes(), "shapes", ".");
    DriverSession session(driver_path("postscript"));
    host::JobRunner runner(session);
    const Rendered r = ghostscript(DPI, runner.run(job).stream);
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    const Raster& ps = r.pages[0];
    const std::vector<uint8_t> mine = host_dots(job);
    auto host_at = [&](int x, int y) { return x >= 0 && y >= 0 && x <= X_MAX && y <= Y_MAX && mine[size_t(y) * (X_MAX + 1) + x]; };
    for (size_t i = 0; i < std::size(SHAPES); ++i) {
        SCOPED_TRACE(SHAPES[i].name);
        int inked = 0, stray = 0, missing = 0;
        for (int y = cell_y(i) - 20; y < cell_y(i) + 420; ++y)
            for (int x = cell_x(i) - 20; x < cell_x(i) + 420; ++x) {
                const bool h = host_at(x, y), p = ps_dark(ps, x, y);
                inked += h;
                if (h == p) continue;
                // A dot off at an edge lies next to the other's ink. Ghostscript inks
                // every pixel an area touches, so its edges lie up to a dot further out.
                bool near = false;
                const int reach = h ? 1 : 2;
                for (int dy = -reach; dy <= reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx)
                        near = (h ? ps_dark(ps, x + dx, y + dy) : host_at(x + dx, y + dy));
                if (!near) (h ? stray : missing) += 1;
            }
        EXPECT_GT(inked, 100);
        EXPECT_EQ(stray, 0) << "host dots where the postscript page is blank";
        EXPECT_EQ(missing, 0) << "postscript ink the host left blank";
    }
}

}  // namespace
