// Every raster deliverable in every mode: a page run through the module the
// host's way, its device stream decoded back into dots, equals the page as the
// band buffer held it band by band. Paper 0 with one copy; the last paper with
// two copies (ending in a short band in most modules).
#include <gtest/gtest.h>

#include "host/decoders/decoders.h"
#include "host/job_runner.h"
#include "page_commands.h"
#include "raster_profiles.h"
#include "raster_test_support.h"

namespace {
using decoders::PrintedJob;

struct PageCase {
    RasterRow row;
    int mode;
    int paper;
    int copies;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter of a failing test; without it the struct would appear as raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.row.name << " mode " << c.mode << " paper " << c.paper << " copies " << c.copies;
}

// Edges of the page in black, blocks in each ink and in grey (halftoned), a
// lone dot in each corner and a picture (error-diffused).
host::PageFile test_page(int mode, int paper, int copies, int16_t w, int16_t h) {
    using K = host::Command;
    host::PageFile job;
    job.options = {{false, 2, uint16_t(mode), ""}, {false, 3, uint16_t(paper), ""}};
    host::Picture picture{48, 30, {}};
    // Pixels go in row by row, three bytes each. The slopes of 5 and 7 and the shift of 90 between
    // channels give every channel its own gradient, which wraps at 256: pixel (47, 29) starts with
    // 438 % 256 = 182.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int k = 0; k < 3; ++k) picture.rgb.push_back(uint8_t((x * 5 + y * 7 + k * 90) % 256));
    job.pictures.push_back(picture);
    const int16_t x_max = int16_t(w - 1), y_max = int16_t(h - 1);
    host::Page page;
    page.copies = copies;
    // The order counts, because a colour holds for the shapes after it. Most coordinates are
    // fractions of the page, so the blocks spread over many bands at any resolution, and the
    // second block overlaps the first.
    page.commands = {
        command(K::colour, {0, 0, 0}),
        command(K::rect, {0, 0, x_max, 2}),
        command(K::rect, {0, int16_t(y_max - 2), x_max, y_max}),
        command(K::rect, {0, 0, 3, y_max}),
        command(K::span, {x_max, x_max, 0}),
        command(K::span, {x_max, x_max, y_max}),
        command(K::span, {int16_t(x_max - 9), int16_t(x_max - 1), int16_t(h / 2)}),
        command(K::colour, {255, 0, 0}),
        command(K::rect, {int16_t(w / 8), int16_t(h / 8), int16_t(w / 3), int16_t(h / 3)}),
        command(K::colour, {0, 200, 255}),
        command(K::rect, {int16_t(w / 4), int16_t(h / 4), int16_t(w / 2), int16_t(h / 2)}),
        command(K::colour, {128, 128, 128}),
        command(K::rect, {int16_t(w / 2), int16_t(h / 2), int16_t(w / 2 + 40), int16_t(h / 2 + 50)}),
        command(K::image, {int16_t(w / 2 + 5), int16_t(h / 3)}, 0),
    };
    job.pages.push_back(page);
    return job;
}

std::vector<PageCase> cases() {
    std::vector<PageCase> all;
    for (const RasterRow& r : raster_rows()) {
        for (int mode = 0; mode < 3; ++mode) all.push_back({r, mode, 0, 1});
        // Paper 3 is used where the row offers it, else paper 1. With the three modes on paper 0
        // this makes four cases per deliverable.
        const int last_paper = r.paper_w[3] != 0 ? 3 : 1;
        all.push_back({r, 0, last_paper, 2});
    }
    return all;
}

class PrintedPage : public testing::TestWithParam<PageCase> {};

TEST_P(PrintedPage, DecodedStreamEqualsTheBandBuffer) {
    const PageCase& c = GetParam();
    const RasterRow& r = c.row;
    const int x_dpi = r.x_dpi[c.mode], y_dpi = r.y_dpi[c.mode];
    // The page size must be truncated just as the module does it, since both the drawing and the
    // decoded image are laid out with it.
    const int w = x_dpi * r.paper_w[c.paper] / 10, h = y_dpi * r.paper_h[c.paper] / 10;

    emu::DriverSession session(driver_path(r.name));
    host::BandCapture capture(session, ModuleMap::load(r.name));
    host::JobRunner runner(session);
    // The band buffer holds one band at a time, so the capture copies each band as soon as it is
    // drawn and builds the page from them.
    runner.on_band_drawn([&] { capture.band_drawn(); });
    const host::JobResult result = runner.run(test_page(c.mode, c.paper, c.copies, int16_t(w), int16_t(h)));

    const PrintedJob printed = decoders::decode(*decoders::dialect_of_deliverable(r.name), result.stream);
    EXPECT_TRUE(printed.unfinished.empty()) << "dots after the last form feed";
    // This deliverable leaves the copies to the printer: the page is rendered once and the count
    // travels in the stream. The others render the page once per copy.
    const bool printer_copies = r.name == "pcl-copies300";
    const size_t renderings = printer_copies ? 1 : size_t(c.copies);
    // Both counts must hold before the loop below indexes the two page lists.
    ASSERT_EQ(capture.pages().size(), renderings);
    ASSERT_EQ(printed.pages.size(), renderings);
    if (printer_copies) EXPECT_EQ(printed.settings.at("copies"), 1) << "the count is back to 1 at the job's end";

    for (size_t p = 0; p < renderings; ++p) {
        const host::PageCanvas& drawn = capture.pages()[p];
        // The decoded dots are laid out at the mode's own resolution and page size, so one image
        // dot matches one buffer dot.
        const decoders::PageImage paper = printed.pages[p].to_image(x_dpi, y_dpi, w, h);
        // Two blank pages would also agree, so the number of inked dots has to be above 0.
        EXPECT_GT(expect_printed_as_drawn(drawn, paper, p), 0) << "the page has ink";
    }
}
INSTANTIATE_TEST_SUITE_P(RasterDeliverables, PrintedPage, testing::ValuesIn(cases()), [](const auto& i) {
    // A deliverable occurs in four cases, so its name alone would repeat; mode, paper and copies
    // make each test name unique, as GoogleTest requires.
    std::string n = i.param.row.name + "_mode" + std::to_string(i.param.mode) + "_paper" + std::to_string(i.param.paper) +
                    "_copies" + std::to_string(i.param.copies);
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

}  // namespace
