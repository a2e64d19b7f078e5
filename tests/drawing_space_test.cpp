// A page file's drawing space fitted onto pages of different sizes and dot shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/drawing_space.h"
#include "host/page_program.h"

namespace {

struct FitCase {
    const char* module;
    int16_t x_max, y_max, aspect_x, aspect_y;
    int width, height;
};

// Pages as modules publish them: square dots, dots twice as wide as high, 20 : 18.
const FitCase FITS[] = {
    {"escp24colour-wide at 60 dpi", 479, 599, 1, 1, 3000, 2000},
    {"escp24colour-wide, tall space", 479, 599, 1, 1, 1000, 4000},
    {"sixbit-colour mode 1", 4751, 1871, 2, 1, 3000, 2000},
    {"escp9colour-wide mode 2", 1631, 1187, 20, 18, 3000, 2000},
};

TEST(DrawingSpace, CornersLandOnThePageEdgesWithTheAspectKept) {
    for (const FitCase& c : FITS) {
        SCOPED_TRACE(c.module);
        const host::SpaceFit f = host::fit_space(c.width, c.height, c.x_max, c.y_max, c.aspect_x, c.aspect_y);
        const int x0 = f.x(0), y0 = f.y(0), x1 = f.x(c.width), y1 = f.y(c.height);
        EXPECT_GE(x0, 0);
        EXPECT_GE(y0, 0);
        EXPECT_LE(x1, c.x_max);
        EXPECT_LE(y1, c.y_max);
        // One pair of edges touches the page's; in the other direction the space is centred.
        const bool fills_width = x0 == 0 && x1 == c.x_max, fills_height = y0 == 0 && y1 == c.y_max;
        EXPECT_TRUE(fills_width || fills_height);
        EXPECT_LE(std::abs(x0 - (c.x_max - x1)), 1);
        EXPECT_LE(std::abs(y0 - (c.y_max - y1)), 1);
        // Physical width over height, in dots over dots per unit of length, as in the space.
        const double shown = (double(x1 - x0) / c.aspect_x) / (double(y1 - y0) / c.aspect_y);
        EXPECT_NEAR(shown, double(c.width) / c.height, 0.01 * c.width / c.height);
    }
}

TEST(DrawingSpace, PageCommandsAreMappedBeforeTheModuleSeesThem) {
    const host::PageFile job =
        host::parse_page_file("space 100 100\npage\nrect 0 0 100 100\nellipse 50 50 50 25\nwidth 10\nend\n", "job");
    host::ModuleView view;
    view.has_info = true;
    view.x_max = 399;
    view.y_max = 199;  // the space fits the height: 1.99 dots a unit, 100 dots of margin left and right
    const std::vector<host::HostStep> steps = host::compile_page(job, job.pages[0], view);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].words, (std::vector<uint16_t>{100, 0, 299, 199}));
    EXPECT_EQ(steps[1].words, (std::vector<uint16_t>{200, 100, 100, 50, 0}));
    EXPECT_EQ(steps.back().value, 20);
}

}  // namespace
