// What the host hands each kind of module: colours in the module's colour model,
// pictures at their size on the page, halftoned pictures for 1-bit rows, and the
// spans of shapes it draws itself only in the band that holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "host/band_image.h"
#include "host/decoders/band_printers.h"
#include "host/decoders/cmyspool_decoder.h"
#include "host/decoders/hpgl_decoder.h"
#include "host/drawing_space.h"
#include "host/job_runner.h"
#include "host/page_file.h"
#include "module_map.h"
#include "page_commands.h"
#include "raster_test_support.h"
#include "stream_text.h"

namespace {
using decoders::INK_C;
using decoders::INK_K;
using decoders::INK_M;
using decoders::INK_Y;
using Options = std::vector<std::pair<uint16_t, uint16_t>>;

host::PageFile job_of(const std::string& text, const Options& options = {}) {
    host::PageFile job = host::parse_page_file(text, "test");
    for (const auto& [n, v] : options) job.options.push_back({false, int16_t(n), v, ""});
    return job;
}

// ---- Colours ----

struct ColourCase {
    const char* colour;           // the page's colour command
    const char* postscript_grey;  // the grey line the page's rectangle is drawn in ("": none, black stays)
    uint8_t palette_ink;          // the inks of the colour spool printer's palette entry
    int mono_dots;                // dots per 16 x 8 pattern cell of a one-plane raster printer
    std::array<int, 4> kcmy_dots; // the same per plane K, C, M, Y of a colour raster printer
    int plotter_pen;              // the plotter's pen (HP-GL pen number)
};

// Grey modules take the luminance (30 R + 59 G + 11 B) / 100: red 76, green 150,
// blue 28, yellow 226, cyan 178. Grey levels become pattern cells through the
// ramp from 0 to 255; a plotter draws greys with its black pen (HP-GL pen 8).
const ColourCase COLOURS[] = {
    {"colour 255 0 0", " 0.298 SG", INK_M | INK_Y, 72, {0, 0, 128, 128}, 2},
    {"colour 0 255 0", " 0.588 SG", INK_C | INK_Y, 32, {0, 128, 0, 128}, 7},
    {"colour 0 0 255", " 0.109 SG", INK_C | INK_M, 112, {0, 128, 128, 0}, 5},
    {"colour 255 255 0", " 0.886 SG", INK_Y, 7, {0, 0, 0, 128}, 1},
    {"colour 0 255 255", " 0.698 SG", INK_C, 20, {0, 128, 0, 0}, 6},
    {"colour 255 255 255", "1.0 SG", 0, 0, {0, 0, 0, 0}, 8},  // the white pen, plotted as an opaque area with pen 8
    {"colour 0 0 0", "", INK_C | INK_M | INK_Y, 128, {128, 0, 0, 0}, 8},
    {"grey 100", " 0.392 SG", INK_C | INK_M | INK_Y, 58, {58, 0, 0, 0}, 8},
    {"colour 150 130 130", " 0.533 SG", 0, 40, {32, 0, 7, 7}, 8},  // greyish: white is the nearest entry
};

std::string rect_page(const std::string& colour, const std::string& rect) {
    return "page\n  " + colour + "\n  rect " + rect + "\nend\n";
}

// The grey lines of a postscript page.
std::vector<std::string> grey_lines(const std::string& stream) {
    std::vector<std::string> lines;
    for (size_t at = stream.find("SG\r\n"); at != std::string::npos; at = stream.find("SG\r\n", at + 1)) {
        const size_t start = stream.rfind('\n', at) + 1;
        lines.push_back(stream.substr(start, at + 2 - start));
    }
    return lines;
}

// Dots per plane in the first 16 pattern cells (256 dots, 8 rows) at the top of
// a raster printer's first band.
std::vector<int> cell_dots(const std::string& module, const std::string& colour) {
    emu::DriverSession session(driver_path(module));
    const ModuleMap map = ModuleMap::load(module);
    host::JobRunner runner(session);
    std::vector<int> dots;
    runner.on_band_drawn([&] {
        const host::RasterBandView band = host::read_raster_band(session, map);
        if (band.band_top != session.info().y_max) return;
        dots.assign(size_t(band.planes), 0);
        for (int p = 0; p < band.planes; ++p)
            for (int row = 0; row < 8; ++row)
                for (int x = 0; x < 256; ++x) dots[size_t(p)] += band.dot(p, row, x);
        for (int& d : dots) d /= 16;
    });
    session.open();
    const int16_t y_max = session.info().y_max;
    session.close(0);
    runner.run(job_of(rect_page(colour, "0 " + std::to_string(y_max - 7) + " 255 " + std::to_string(y_max))));
    return dots;
}

TEST(HostColours, EachColourModelGetsTheColourItsDeviceShows) {
    for (const ColourCase& c : COLOURS) {
        SCOPED_TRACE(c.colour);
        {  // grey: the PostScript printer's grey
            emu::DriverSession session(driver_path("postscript"));
            const std::string stream = text(host::JobRunner(session).run(job_of(rect_page(c.colour, "10 10 200 200"))).stream);
            const std::vector<std::string> lines = grey_lines(stream);
            if (*c.postscript_grey) EXPECT_EQ(lines, std::vector<std::string>{c.postscript_grey});
            else EXPECT_TRUE(lines.empty());
        }
        {  // palette: the vector page's inks are those of the nearest palette entry
            emu::DriverSession session(driver_path("cmyspool-a3"));
            const auto stream = host::JobRunner(session).run(job_of(rect_page(c.colour, "100 100 400 400"))).stream;
            const auto pages = decoders::decode_cmyspool_pages(*decoders::cmyspool_device_of("cmyspool-a3"), stream);
            ASSERT_EQ(pages.size(), 1u);
            std::set<uint8_t> inks;
            for (uint8_t ink : pages[0].ink)
                if (ink) inks.insert(ink);
            EXPECT_EQ(inks, c.palette_ink ? std::set<uint8_t>{c.palette_ink} : std::set<uint8_t>{});
        }
        EXPECT_EQ(cell_dots("escp24-wide", c.colour), std::vector<int>{c.mono_dots});
        EXPECT_EQ(cell_dots("escp24colour-wide", c.colour), std::vector<int>(c.kcmy_dots.begin(), c.kcmy_dots.end()));
        {  // pen plotter
            emu::DriverSession session(driver_path("hpgl"));
            const auto stream =
                host::JobRunner(session).run(job_of("option 5 1\n" + rect_page(c.colour, "0 0 10 10"))).stream;
            const auto copies = decoders::decode_hpgl(stream);
            ASSERT_EQ(copies.size(), 1u);
            std::set<int> pens;
            for (const decoders::PenStroke& s : copies[0].strokes) pens.insert(s.pen);
            EXPECT_EQ(pens, std::set<int>{c.plotter_pen});
        }
    }
}

TEST(HostColours, IndexStillNamesThePaletteEntries) {
    emu::DriverSession session(driver_path("cmyspool-a3"));
    const auto stream = host::JobRunner(session).run(job_of(rect_page("index 4", "100 100 400 400"))).stream;
    const auto pages = decoders::decode_cmyspool_pages(*decoders::cmyspool_device_of("cmyspool-a3"), stream);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(std::count(pages[0].ink.begin(), pages[0].ink.end(), uint8_t(INK_C | INK_M)), 301 * 301);
}

// ---- Pictures at their size ----

// A picture with a black frame one pixel wide, white inside.
host::Picture framed(int width, int height) {
    host::Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            for (int k = 0; k < 3; ++k) p.rgb.push_back(frame ? 0 : 255);
        }
    return p;
}

struct Inked {
    int width = 0, height = 0;
    std::vector<uint8_t> dots;  // page row y at (y_max - y)
    bool at(int x, int y) const { return dots[size_t(height - 1 - y) * size_t(width) + size_t(x)] != 0; }
};

// The page's dots, as the raster engine's band buffer held them or, for the
// row printer, as its stream prints them.
Inked run_inked(const std::string& module, const Options& options, const host::PageFile& job, DriverInfo& info) {
    emu::DriverSession session(driver_path(module));
    for (const auto& [n, v] : options) session.set_option(n, v);
    session.open();
    info = session.info();
    session.close(0);
    host::PageFile with_options = job;
    for (const auto& [n, v] : options) with_options.options.push_back({false, int16_t(n), v, ""});
    Inked out{info.x_max + 1, info.y_max + 1, {}};
    if (module == "rgb-serial") {
        const host::JobResult r = host::JobRunner(session).run(with_options);
        const decoders::PageImage page =
            decoders::decode_rgb_rows(r.stream).pages.at(0).to_image(1, 1, out.width, out.height);
        out.dots = page.ink;
        return out;
    }
    const std::vector<host::PageCanvas> pages = drawn_pages(session, module, with_options);
    const host::PageCanvas& page = pages.at(0);
    out.dots.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int p = 0; p < page.planes(); ++p)
                if (page.ink(p, x, y)) out.dots[size_t(out.height - 1 - y) * size_t(out.width) + size_t(x)] = 1;
    return out;
}

struct SizeCase {
    const char* name;
    const char* module;
    Options options;
};

TEST(HostPictures, APictureCoversItsBoxOnEveryResolutionAndDotShape) {
    const SizeCase cases[] = {
        {"60 dpi", "escp24-wide", {{2, 0}}},
        {"180 dpi", "escp24-wide", {{2, 1}}},
        {"300 dpi", "pcl-300", {{2, 2}}},
        {"4:3 dots", "rgb-serial", {}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        host::PageFile job;
        job.space_width = job.space_height = 1000;
        job.pictures.push_back(framed(40, 30));
        host::Page page;
        page.commands.push_back(command(host::Command::image, {200, 800, 500, 300}, 0));
        job.pages.push_back(page);
        DriverInfo info{};
        const Inked dots = run_inked(c.module, c.options, job, info);
        const host::SpaceFit f = host::fit_space(1000, 1000, info.x_max, info.y_max, info.aspect_x, info.aspect_y);
        const int left = f.x(200), right = left + f.length_x(500) - 1, top = f.y(800), bottom = top - f.length_y(300) + 1;
        int x0 = dots.width, x1 = -1, y0 = dots.height, y1 = -1;
        for (int y = 0; y < dots.height; ++y)
            for (int x = 0; x < dots.width; ++x)
                if (dots.at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        EXPECT_NEAR(x0, left, 1);
        EXPECT_NEAR(x1, right, 1);
        EXPECT_NEAR(y0, bottom, 1);
        EXPECT_NEAR(y1, top, 1);
        EXPECT_FALSE(dots.at((left + right) / 2, (top + bottom) / 2)) << "the frame's inside is white";
    }
}

TEST(HostPictures, PostscriptScalesThePicturesOwnPixelsIntoTheBox) {
    // A picture of 60 x 80 pixels in a box of 120 x 20 units whose top row is 30:
    // every one of its rows goes out, though it has more rows than lie below y.
    host::PageFile job;
    job.pictures.push_back(framed(60, 80));
    host::Page page;
    page.commands.push_back(command(host::Command::image, {100, 30, 120, 20}, 0));
    job.pages.push_back(page);
    emu::DriverSession session(driver_path("postscript"));
    const std::string stream = text(host::JobRunner(session).run(job).stream);
    EXPECT_NE(stream.find("gsave\r\n100 11 translate 120 20 scale\r\n/picstr 60 string def\r\n"
                          "60 80 8 [60 0 0 -80 0 80]\r\n"),
              std::string::npos);
    const size_t rows_at = stream.find("readhexstring pop} image\r\n");
    ASSERT_NE(rows_at, std::string::npos);
    const std::string rows = stream.substr(rows_at, stream.find("grestore", rows_at) - rows_at);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + 80);
}

// ---- Halftoned 1-bit rows ----

TEST(HostPictures, AGreyRampKeepsItsSixteenStepsInOneBitRows) {
    constexpr int STEP = 24, ROWS = 48;
    host::Picture ramp{16 * STEP, ROWS, {}};
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < ramp.width; ++x)
            for (int k = 0; k < 3; ++k) ramp.rgb.push_back(uint8_t(x / STEP * 17));
    struct RampCase {
        const char* module;
        Options options;
        uint8_t row_format;
    };
    const RampCase cases[] = {{"pcl5", {{3, 1}}, 1}, {"pclcolour", {}, 2}};
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.module);
        emu::DriverSession probe(driver_path(c.module));
        for (const auto& [n, v] : c.options) probe.set_option(n, v);
        probe.open();
        const DriverInfo info = probe.info();
        ASSERT_EQ(info.row_format, c.row_format);
        host::PageFile job;
        for (const auto& [n, v] : c.options) job.options.push_back({false, int16_t(n), v, ""});
        job.pictures.push_back(ramp);
        const int16_t x = 21, top = int16_t(info.y_max - 30);
        host::Page page;
        page.commands.push_back(command(host::Command::image, {x, top}, 0));
        job.pages.push_back(page);
        emu::DriverSession session(driver_path(c.module));
        const std::vector<host::PageCanvas> pages = drawn_pages(session, c.module, job);
        const host::PageCanvas& printed = pages.at(0);
        // Format 1 prints black ink, format 2 its three inks of light each on its own.
        const std::vector<int> planes = info.row_format == 1 ? std::vector<int>{0} : std::vector<int>{1, 2, 3};
        for (int p : planes) {
            double last = 2;
            for (int s = 0; s < 16; ++s) {
                int ink = 0;
                for (int y = top - ROWS + 1; y <= top; ++y)
                    for (int i = 0; i < STEP; ++i) ink += printed.ink(p, x + s * STEP + i, y);
                const double density = double(ink) / (STEP * ROWS), want = 1 - s * 17 / 255.0;
                EXPECT_NEAR(density, want, 0.08) << "plane " << p << " step " << s;
                EXPECT_LT(density, last) << "plane " << p << " step " << s;
                last = density;
            }
        }
    }
}

// ---- Host-drawn spans, band by band ----

struct SpanCount {
    emu::DriverSession* session;
    std::vector<std::pair<std::array<int16_t, 2>, int>> bands;  // band top, bottom; spans sent in it
};

TEST(HostShapesInBands, AnEllipseSendsEachBandOnlyItsOwnRows) {
    const std::string module = "cmyk-large";
    emu::DriverSession session(driver_path(module));
    session.open();
    const host::ModuleView view = host::module_view(session);
    session.close(0);
    ASSERT_TRUE(view.is_default(slot::fill_ellipse));
    ASSERT_FALSE(view.is_default(slot::draw_span));
    const int cx = view.x_max / 2, cy = view.y_max / 2, r = view.y_max * 2 / 5;
    const host::PageFile ellipse = job_of("page\n  colour 0 0 255\n  ellipse " + std::to_string(cx) + " " +
                                          std::to_string(cy) + " " + std::to_string(r) + " " + std::to_string(r) +
                                          "\nend\n");
    // The rows the host makes of it, and the same spans as the page's own span
    // calls, which go to every band.
    std::multiset<int> rows;
    std::string as_spans = "page\n  colour 0 0 255\n";
    for (const host::HostStep& s : host::compile_page(ellipse, ellipse.pages[0], view))
        if (s.kind == host::HostStep::call && s.slot == slot::draw_span) {
            rows.insert(int16_t(s.words[2]));
            as_spans += "  span " + std::to_string(int16_t(s.words[0])) + " " + std::to_string(int16_t(s.words[1])) +
                        " " + std::to_string(int16_t(s.words[2])) + "\n";
        }
    ASSERT_GT(rows.size(), 1000u);

    SpanCount count{&session, {}};
    session.host().observe_calls(
        [](void* user, uint16_t slot_number, bool done) {
            auto* c = static_cast<SpanCount*>(user);
            if (done && slot_number == slot::begin_band) {
                const DriverInfo info = c->session->info();
                c->bands.push_back({{info.band_top, info.band_bottom}, 0});
            } else if (!done && slot_number == slot::draw_span && !c->bands.empty()) {
                ++c->bands.back().second;
            }
        },
        &count);
    const std::vector<uint8_t> culled = host::JobRunner(session).run(ellipse).stream;
    session.host().observe_calls(nullptr, nullptr);
    ASSERT_EQ(count.bands.size(), 90u);
    for (const auto& [band, spans] : count.bands) {
        size_t want = 0;
        for (int y = band[1]; y <= band[0]; ++y) want += rows.count(y);
        EXPECT_EQ(size_t(spans), want) << "band " << band[0] << ".." << band[1];
    }
    emu::DriverSession every_band(driver_path(module));
    EXPECT_EQ(culled, host::JobRunner(every_band).run(job_of(as_spans + "end\n")).stream);
}

}  // namespace
