// The PCL page printers run the host's way: each stream decoded back into dots
// equals the pages their band buffers held; the PCL5 vector personality prints
// a black page as the raster one does, lines within the pen width.
#include <gtest/gtest.h>

#include <cmath>

#include "deliverables.h"
#include "host/band_image.h"
#include "host/decoders/decoders.h"
#include "host/job_runner.h"
#include "module_map.h"
#include "page_commands.h"
#include "raster_test_support.h"

namespace {
using K = host::Command;

// A checkerboard with a colour gradient: light and dark in every plane.
host::Picture picture(int w, int h) {
    host::Picture p{w, h, {}};
    // The divisions make cells three dots wide and two rows high, and adding k puts neighbouring
    // components in opposite phase: the cell at 0, 0 is 230, 100, 190 and the one at 3, 0 is 40,
    // 210, 160. Bytes go in row by row, three to a dot, so the loop order is the picture's layout.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                p.rgb.push_back(((x / 3 + y / 2 + k) % 2) ? uint8_t(40 + 60 * k) : uint8_t(230 - 20 * k));
    return p;
}

struct PageCase {
    const char* name;
    const char* module;
    // Applied before the driver opens, both when the page size is read and as the job's own
    // options.
    std::vector<host::Option> options;
    int copies;
    int dpi;            // of the printed page
    int16_t band_rows;  // a picture is put across the first band boundary
};

host::PageFile test_page(const PageCase& c, int16_t x_max, int16_t y_max) {
    host::PageFile job;
    job.options = c.options;
    job.pictures.push_back(picture(45, 20));
    // Page y runs upward, so the first band is the highest rows and boundary is its last row: with
    // y_max 3000 and 80 rows it is 2921, and 2921 to 3000 are 80 rows. Shapes reaching both sides
    // of it are drawn in two bands.
    const int16_t top = y_max, boundary = int16_t(y_max - c.band_rows + 1);
    host::Page page;
    page.copies = c.copies;
    // The order matters: a colour holds for the shapes after it, and the narrow clip must be
    // widened again before the image.
    page.commands = {
        command(K::colour, {0, 0, 0}),
        command(K::rect, {0, int16_t(top - 2), x_max, top}),  // the top edge
        command(K::rect, {0, 0, 3, top}),                     // the left edge, through every band
        command(K::rect, {int16_t(x_max - 20), 0, x_max, 1}),  // the last band's corner
        command(K::span, {int16_t(x_max - 9), x_max, int16_t(top - 5)}),
        command(K::colour, {255, 0, 0}),
        command(K::rect, {40, int16_t(boundary - 12), 140, int16_t(boundary + 12)}),
        command(K::colour, {0, 200, 255}),
        command(K::polyline, {60, int16_t(top - 60), 160, int16_t(top - 20), 90, int16_t(top - 10)}),
        command(K::span, {100, 300, int16_t(top - 30)}),
        command(K::colour, {128, 128, 128}),
        command(K::clip, {0, 0, 180, y_max}),
        command(K::rect, {150, int16_t(boundary - 4), 400, int16_t(boundary + 30)}),  // cut at x 180
        command(K::clip, {0, 0, x_max, y_max}),
        command(K::image, {13, int16_t(boundary + 9)}, 0),  // across the boundary, not on a byte
    };
    job.pages.push_back(page);
    return job;
}

const PageCase CASES[] = {
    {"pcl5_300_dpi_letter", "pcl5", {{false, 3, 1, ""}}, 1, 300, 80},
    {"pcl5_150_dpi_a4_random_two_copies", "pcl5", {{false, 3, 2, ""}, {false, 2, 2, ""}, {false, 4, 2, ""}}, 2, 150, 80},
    {"pcl5_dispersed", "pcl5", {{false, 3, 2, ""}, {false, 4, 1, ""}}, 1, 150, 80},
    {"pclcolour_180_dpi_letter", "pclcolour", {}, 1, 180, 50},
    {"pclcolour_90_dpi_ledger_two_copies", "pclcolour", {{false, 2, 0, ""}, {false, 3, 2, ""}}, 2, 90, 75},
};

class PclPrintedPage : public testing::TestWithParam<PageCase> {};

TEST_P(PclPrintedPage, DecodedStreamEqualsTheBandBuffer) {
    const PageCase& c = GetParam();
    // The page size is known once open: a first load tells it.
    DriverInfo info;
    {
        // Only info outlives this scope; the session ends here, and the page itself is printed by
        // a newly loaded driver. Options precede open so that x_max and y_max belong to this
        // case's settings.
        emu::DriverSession session(driver_path(c.module));
        for (const host::Option& o : c.options) session.set_option(uint16_t(o.number), o.value);
        session.open();
        info = session.info();
    }
    emu::DriverSession fresh(driver_path(c.module));
    host::BandCapture pages(fresh, ModuleMap::load(c.module));
    host::JobRunner run(fresh);
    // Hooked up before the run, since each band has to be captured as it is drawn.
    run.on_band_drawn([&] { pages.band_drawn(); });
    const host::JobResult result = run.run(test_page(c, info.x_max, info.y_max));

    const auto printed = decoders::decode(*decoders::dialect_of_deliverable(c.module), result.stream);
    EXPECT_TRUE(printed.unfinished.empty()) << "dots after the last form feed";
    // For pcl5 the copy count travels in the stream as a setting and the page is sent once; the
    // other module renders the page again for each copy. Two copies thus mean one page with copies
    // 2, or two pages.
    const bool printer_copies = std::string(c.module) == "pcl5";
    const size_t renderings = printer_copies ? 1 : size_t(c.copies);
    ASSERT_EQ(pages.pages().size(), renderings);
    ASSERT_EQ(printed.pages.size(), renderings);
    if (printer_copies) EXPECT_EQ(printed.settings.at("copies"), c.copies);
    // x_max and y_max are the last dots on the page, so the size is one more.
    const int w = info.x_max + 1, h = info.y_max + 1;
    for (size_t p = 0; p < renderings; ++p) {
        const host::PageCanvas& drawn = pages.pages()[p];
        const decoders::PageImage paper = printed.pages[p].to_image(c.dpi, c.dpi, w, h);
        // Two blank pages would also be equal, so the returned count has to show that something
        // was printed.
        EXPECT_GT(expect_printed_as_drawn(drawn, paper, p), 1000) << "the page has ink";
    }
}
INSTANTIATE_TEST_SUITE_P(PclPrinters, PclPrintedPage, testing::ValuesIn(CASES),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- The two PCL5 personalities ----

struct Segment {
    // End points in paper dots, y counted down from the top row as in a PageImage.
    double x0, y0, x1, y1;
};
double distance(const Segment& s, double x, double y) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
    // t is where the point projects onto the segment, 0 at the start and 1 at the end. Clamping it
    // measures to the nearer end beyond either one: from 0, 0 to 10, 0, the point 13, 4 gives t
    // 1.3, cut to 1, and distance 5. A segment of no length keeps t at 0 and avoids dividing by
    // zero.
    double t = l2 == 0 ? 0 : ((x - s.x0) * dx + (y - s.y0) * dy) / l2;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy);
}

decoders::PageImage print_pcl5(const host::PageFile& job, uint16_t personality) {
    emu::DriverSession session(driver_path("pcl5"));
    host::JobRunner runner(session);
    host::PageFile with = job;
    // Added to a copy, so both personalities print the same job; 0 is the vector one and 1 the
    // raster one.
    with.options.push_back({false, 3, personality, ""});
    const host::JobResult result = runner.run(with);
    const auto printed = decoders::decode_pcl5(result.stream);
    EXPECT_EQ(printed.pages.size(), 1u);
    // The expectation above does not stop the test, so at() throws if no page came out. Both
    // personalities use this one size, which lets their dots be compared one to one.
    return printed.pages.at(0).to_image(300, 300, 2401, 3001);
}

TEST(Pcl5Personalities, VectorPrintsTheRasterPage) {
    host::PageFile job;
    job.pictures.push_back(picture(37, 25));
    const std::vector<std::vector<int16_t>> lines = {
        {2000, 2900, 2300, 2980}, {2000, 2800, 2040, 2990}, {2100, 2600, 2300, 2600, 2200, 2700}};
    host::Page page;
    page.commands = {
        command(K::grey, {0}),
        command(K::rect, {10, 2900, 300, 2990}),
        command(K::rect, {0, 0, 2399, 3}),  // x 2400 is on the page only in the vector personality
        command(K::span, {10, 400, 2800}),
        command(K::span, {500, 500, 2700}),
        command(K::image, {1013, 2990}, 0),
        command(K::image, {1200, 2950}, 0),
        command(K::polyline, lines[0]),
        command(K::polyline, lines[1]),
        command(K::polyline, lines[2]),
    };
    // Applies to the polyline added last, lines[2]; the segment loop below closes that same index,
    // so the two must change together.
    page.commands.back().closed = true;
    job.pages.push_back(page);
    const decoders::PageImage vector = print_pcl5(job, 0), raster = print_pcl5(job, 1);

    std::vector<Segment> segments;
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto& p = lines[l];
        const size_t n = p.size() / 2;
        // An open line of n points has n - 1 segments. The closed one takes one more, whose end
        // wraps to point 0: its third segment runs from 2200, 2700 back to 2100, 2600. Subtracting
        // y from 3000 turns page y into a paper row.
        for (size_t i = 0; i + 1 < n + (l == 2 ? 1 : 0); ++i)
            segments.push_back({double(p[2 * i]), double(3000 - p[2 * i + 1]), double(p[2 * ((i + 1) % n)]),
                                double(3000 - p[2 * ((i + 1) % n) + 1])});
    }
    long dots = 0, wrong = 0;
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x) {
            const bool r = raster.at(x, y) != 0, v = vector.at(x, y) != 0;
            dots += r;
            if (r == v) continue;
            // Lines: the raster personality's one-dot line lies inside the
            // vector one's stroke, which reaches no further than its pen width.
            double nearest = 1e9;
            for (const Segment& s : segments) nearest = std::min(nearest, distance(s, x, y));
            // The tolerance goes one way: an extra vector dot within one dot of a line is
            // accepted, but a raster dot missing from the vector page is always wrong.
            const bool allowed = !r && v && nearest <= 1.0;
            // Every wrong dot is counted, but only the first five are reported.
            if (!allowed && wrong++ < 5)
                ADD_FAILURE() << "dot " << x << ", " << y << ": vector " << v << ", raster " << r;
        }
    EXPECT_EQ(wrong, 0);
    // The two rectangles alone come to over 33,000 dots, so two equally empty pages cannot pass.
    EXPECT_GT(dots, 30000);
}

}  // namespace
