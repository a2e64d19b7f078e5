// Random pages through every colour spool deliverable in both modes, run by the
// host's job runner and decoded from the printer stream, equal the pages drawn
// by a reference written from the printer's rules: halftone cells, clipping,
// page-end masks, image rows, copies.
#include <gtest/gtest.h>

#include <random>

#include "cmyspool_support.h"
#include "host/decoders/cmyspool_decoder.h"
#include "host/job_runner.h"
#include "page_commands.h"

namespace {
using namespace cmy;
using decoders::PageImage;

// Indexed as [component >> 3][y & 3], with the leftmost dot in bit 7; a set bit means ink. The
// rows run from full ink for the darkest components to none for the lightest. Component 200 on a
// row with y & 3 == 2 takes row 25, byte 0x20, which inks only the dot where x % 8 is 2.
constexpr uint8_t HALFTONE_32[32][4] = {
    {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xF7}, {0xFF, 0xFF, 0x7F, 0xF7}, {0xFF, 0xFD, 0x7F, 0xF7},
    {0x7F, 0xF7, 0xDF, 0xFB}, {0x7F, 0x87, 0xDF, 0xFB}, {0x77, 0xDD, 0xFB, 0xEF}, {0x77, 0xDD, 0xFB, 0xEE},
    {0x77, 0xDD, 0xBB, 0xEE}, {0x77, 0xDD, 0x9B, 0xEE}, {0x77, 0xDD, 0x9B, 0xEC}, {0x5E, 0xF5, 0x5B, 0xB5},
    {0xAE, 0x57, 0xEA, 0x57}, {0xAE, 0x55, 0xEA, 0x57}, {0xAA, 0x55, 0xEA, 0x57}, {0xAA, 0x55, 0xEA, 0x55},
    {0xAA, 0x55, 0xAA, 0x55}, {0xAA, 0x55, 0xAA, 0x51}, {0xAA, 0x55, 0x4A, 0x51}, {0x8A, 0x51, 0xA8, 0x55},
    {0x8A, 0x51, 0xA8, 0x51}, {0x8A, 0x54, 0x8A, 0x40}, {0xAA, 0x40, 0x8A, 0x40}, {0x8A, 0x40, 0x8A, 0x40},
    {0x8A, 0x40, 0x82, 0x40}, {0x8A, 0x40, 0x20, 0x02}, {0x88, 0x40, 0x02, 0x20}, {0x80, 0x08, 0x20, 0x02},
    {0x80, 0x02, 0x20, 0x08}, {0x00, 0x00, 0x80, 0x08}, {0x00, 0x00, 0x80, 0x00}, {0x00, 0x00, 0x00, 0x00},
};
// Plane order matches the colour components, each plane being the complement of its light: red
// drives cyan, green magenta, blue yellow.
constexpr uint8_t PLANE_INK[3] = {decoders::INK_C, decoders::INK_M, decoders::INK_Y};
constexpr uint8_t ALL = decoders::INK_C | decoders::INK_M | decoders::INK_Y;
// White, black, red, green, blue, yellow, cyan, magenta as inks.
constexpr uint8_t PALETTE_INK[8] = {0, ALL, decoders::INK_M | decoders::INK_Y, decoders::INK_C | decoders::INK_Y,
                                    decoders::INK_C | decoders::INK_M, decoders::INK_Y, decoders::INK_C,
                                    decoders::INK_M};

// The printer's page as the rules say the module must leave it.
struct Reference {
    const Device& d;
    bool raster;
    // The constructor computes rows_per_band from w, and members are initialised in declaration
    // order, so w must stay declared before it.
    int w, h, rows_per_band, dy;
    PageImage page;
    host::Picture* pictures = nullptr;
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    uint8_t rgb[3] = {0, 0, 0};
    int colour_index = 1, fill_index = -1;

    // A page 2424 dots wide has 303 bytes per row, so a band holds 6800 / 303 = 22 rows. The dy
    // shift applies to vector drawing only; the raster paths never use it.
    Reference(const Device& device, bool r, int size)
        : d(device), raster(r), w(device.sizes[size_t(size)].first), h(device.sizes[size_t(size)].second),
          rows_per_band(6800 / (w / 8)), dy(device.one_size ? 135 : 0) {}

    // Must run before any drawing, since it allocates the page and opens the clip window to the
    // full size. Colours are left as they were.
    void begin_page() {
        const int bands = (h + rows_per_band - 1) / rows_per_band;
        // A raster page is as tall as its whole bands, because the rows of the last band below y 0
        // are printed blank. With h 3183 and 22 rows per band there are 145 bands, 3190 rows, 7 of
        // them blank.
        page = raster ? PageImage(d.mask_x + 1, bands * rows_per_band) : PageImage(d.mask_x + 1, d.mask_y + 1);
        x_min = 0, y_min = 0, x_max = w - 1, y_max = h - 1;
    }
    // Raster dots by page y; vector dots by device y (y up).
    void raster_dot(int x, int y, int plane, bool ink) {
        // There is no bounds check here, so callers must keep x and y on the page. Only one
        // plane's bit changes: a dot without ink clears what was drawn earlier, while the other
        // two planes keep theirs.
        uint8_t& dot = page.at(x, h - 1 - y);
        dot = uint8_t(ink ? dot | PLANE_INK[plane] : dot & ~PLANE_INK[plane]);
    }
    // Replaces the dot's whole ink instead of one plane, so ink 0 erases. Dots beyond the mask
    // limits are dropped, which lets the callers pass coordinates off the page.
    void vector_dot(int x, int y, uint8_t ink) {
        if (x >= 0 && y >= 0 && x <= d.mask_x && y <= d.mask_y) page.at(x, d.mask_y - y) = ink;
    }
    // A fill_index of -1 means none is set, and colour_index is used instead. Spans and rectangles
    // both take their ink from here.
    uint8_t index_ink() const { return PALETTE_INK[fill_index >= 0 ? fill_index : colour_index]; }

    // The y test uses page coordinates, before dy is added. In vector mode the window cuts a span
    // in x only; its y limits take effect in end_page.
    void span(int xl, int xr, int y) {
        if (y < 0 || y > h - 1 || x_max < xl || x_min > xr || xr < xl) return;
        xl = std::max(xl, x_min), xr = std::min(xr, x_max);
        if (!raster) {
            for (int x = xl; x <= xr; ++x) vector_dot(x, y + dy, index_ink());
            return;
        }
        if (y < y_min || y > y_max) return;
        // The clip window may reach past the page, so after clipping to it the ends are cut to the
        // page as well; raster_dot relies on that.
        xl = std::max(xl, 0), xr = std::min(xr, w - 1);
        for (int x = xl; x <= xr; ++x)
            for (int p = 0; p < 3; ++p) raster_dot(x, y, p, (HALFTONE_32[rgb[p] >> 3][y & 3] >> (7 - x % 8)) & 1);
    }
    void rect(int xl, int yl, int xr, int yh) {
        if (raster) {
            for (int y = std::max(yl, 0); y <= std::min(yh, h - 1); ++y) span(xl, xr, y);
            return;
        }
        // Vector rectangles ignore the clip window here. What falls outside it is erased by
        // end_page, so the two must be used together.
        for (int y = yl + dy; y <= yh + dy; ++y)
            for (int x = xl; x <= xr; ++x) vector_dot(x, y, index_ink());
    }
    // The picture's first row lands on y and later rows go down the page. The clip window is not
    // applied, and a component below 128 inks its plane while a lighter one clears it.
    void image(const host::Picture& p, int x, int y) {
        if (!raster) return;
        for (int k = 0; k < p.height; ++k) {
            if (y - k < 0 || y - k > h - 1) continue;
            for (int i = 0; i < p.width; ++i)
                for (int c = 0; c < 3; ++c)
                    raster_dot(x + i, y - k, c, p.rgb[size_t(k * p.width + i) * 3 + size_t(c)] < 128);
        }
    }
    // Blanks everything outside the window in force when the page ends, whatever the window was
    // while drawing. The window's y limits are shifted by dy like the drawing: with dy 135 and
    // y_min 10, device rows below 145 are cleared.
    void end_page() {
        if (raster) return;
        for (int y = 0; y <= d.mask_y; ++y)
            for (int x = 0; x <= d.mask_x; ++x)
                if (x < x_min || x > x_max || y < y_min + dy || y > y_max + dy) vector_dot(x, y, 0);
    }
};

// One random page: a clip window, spans, rectangles (some across several bands
// and one wide grey block that makes long plane files), pictures at odd x.
host::Page random_page(std::mt19937& rng, host::PageFile& job, Reference& ref, bool raster) {
    // Every drawn number goes both into a command and into the reference, so the two stay in step
    // whatever the generator yields.
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    host::Page page;
    ref.begin_page();
    const int w = ref.w, h = ref.h, rpb = ref.rows_per_band;
    auto clip = [&](int x0, int y0, int x1, int y1) {
        page.commands.push_back(command(host::Command::clip, {int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1)}));
        ref.x_min = x0, ref.y_min = y0, ref.x_max = x1, ref.y_max = y1;
    };
    auto colour = [&] {
        if (raster) {
            const std::vector<int16_t> c = {int16_t(uniform(0, 255)), int16_t(uniform(0, 255)), int16_t(uniform(0, 255))};
            page.commands.push_back(command(host::Command::colour, c));
            for (int i = 0; i < 3; ++i) ref.rgb[i] = uint8_t(c[size_t(i)]);
        } else {
            const int index = uniform(0, 7), fill = uniform(0, 3) == 0 ? uniform(0, 7) : -1;
            page.commands.push_back(command(host::Command::index, {int16_t(index), int16_t(fill)}));
            ref.colour_index = index, ref.fill_index = fill;
        }
    };
    // Each edge may lie up to 20 dots outside the page or 60 inside it, so both the window and the
    // page edge get to do the cutting.
    clip(uniform(-20, 60), uniform(-20, 60), w - 1 - uniform(-20, 60), h - 1 - uniform(-20, 60));
    // A grey block over many rows, a record of a few pairs each: the plane
    // files outgrow the players' chunks, so records straddle chunk edges.
    if (raster) {
        page.commands.push_back(command(host::Command::colour, {128, 128, 128}));
        ref.rgb[0] = ref.rgb[1] = ref.rgb[2] = 128;
        page.commands.push_back(command(host::Command::rect, {0, int16_t(h - 1400), int16_t(w - 1), int16_t(h - 1)}));
        ref.rect(0, h - 1400, w - 1, h - 1);
    }
    for (int n = 0; n < 40; ++n) {
        colour();
        // Near the top, near the bottom (the last band), across band edges.
        const int base = uniform(0, 1) ? h - 1 - uniform(0, 3 * rpb) : uniform(0, 2 * rpb);
        const int x0 = uniform(-30, w - 10), x1 = x0 + uniform(0, 400);
        switch (uniform(0, 2)) {
            case 0:
                page.commands.push_back(command(host::Command::span, {int16_t(x0), int16_t(x1), int16_t(base)}));
                ref.span(x0, x1, base);
                break;
            case 1: {
                const int y1 = base + uniform(0, 2 * rpb);
                page.commands.push_back(
                    command(host::Command::rect, {int16_t(x0), int16_t(base), int16_t(x1), int16_t(y1)}));
                ref.rect(x0, base, x1, y1);
                break;
            }
            default: {
                // In vector mode this turn adds no shape, only the colour change made above.
                if (!raster) break;
                host::Picture p;
                p.width = uniform(1, 60), p.height = uniform(1, rpb + 5);
                // Full light or none per channel: the host's halftone sends such a picture as it is.
                for (int i = 0; i < p.width * p.height * 3; ++i) p.rgb.push_back(uint8_t(uniform(0, 1) * 255));
                // Keeps the whole picture within the page's width, as Reference::image does not
                // check x.
                const int x = uniform(0, w - p.width), y = std::min(base + p.height, h - 1);
                job.pictures.push_back(p);
                host::Command c = command(host::Command::image, {int16_t(x), int16_t(y)});
                // The index counts the pictures of the whole job, not of this page, since both
                // pages append to the same list.
                c.picture = int(job.pictures.size()) - 1;
                page.commands.push_back(c);
                ref.image(p, x, y);
            }
        }
    }
    // Has to follow the last command, because later drawing would land on the area it blanks.
    ref.end_page();
    return page;
}

// Holds the device by reference, so the objects that devices() hands out must outlive the tests.
struct PageRun {
    const Device& d;
    bool raster;
    int size;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages.
void PrintTo(const PageRun& r, std::ostream* os) { *os << r.d.name << (r.raster ? " raster" : " vector"); }

class RandomPages : public testing::TestWithParam<PageRun> {};

TEST_P(RandomPages, DecodedStreamEqualsTheReference) {
    const PageRun& r = GetParam();
    // The seed depends only on the name and mode, so a case's pages do not change with which other
    // cases run. Neither std::hash nor the distributions have results fixed by the standard, so
    // another library may produce other pages.
    std::mt19937 rng(uint32_t(std::hash<std::string>()(r.d.name) + r.raster));
    host::PageFile job;
    job.options.push_back({false, 2, uint16_t(r.raster ? 1 : 0), {}});
    // A device with page_code_map takes 0 for size 0 and 1 for any other size; the rest take the
    // size index itself.
    job.options.push_back({false, 3, uint16_t(r.d.page_code_map ? (r.size == 0 ? 0 : 1) : r.size), {}});
    std::vector<PageImage> want;
    // The first page is expected twice and the second once, three images in all, so a copy count
    // carried over to the next page would show up.
    for (int copies : {2, 1}) {
        Reference ref(r.d, r.raster, r.size);
        host::Page page = random_page(rng, job, ref, r.raster);
        page.copies = copies;
        job.pages.push_back(page);
        for (int c = 0; c < copies; ++c) want.push_back(ref.page);
    }
    emu::DriverSession session(driver_path(r.d.name));
    host::JobRunner runner(session);
    const host::JobResult result = runner.run(job);
    EXPECT_EQ(result.open_result, 0);
    EXPECT_EQ(result.close_result, 0);
    EXPECT_TRUE(session.dos().files().empty());
    const std::optional<decoders::CmyspoolDevice> device = decoders::cmyspool_device_of(r.d.name);
    ASSERT_TRUE(device);
    const std::vector<PageImage> got = decoders::decode_cmyspool_pages(*device, result.stream);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // The sizes must agree before the ink is compared, because the loop below indexes both
        // images with the length of the decoded one.
        ASSERT_EQ(got[i].width, want[i].width);
        ASSERT_EQ(got[i].height, want[i].height);
        size_t differing = 0, first = 0;
        // Counts all differing dots but remembers only the first, so a bad page gives one message
        // instead of thousands.
        for (size_t k = 0; k < got[i].ink.size(); ++k)
            if (got[i].ink[k] != want[i].ink[k] && differing++ == 0) first = k;
        EXPECT_EQ(differing, 0u) << "printed page " << i + 1 << ", first at x " << first % size_t(got[i].width)
                                 << " row " << first / size_t(got[i].width);
    }
}

std::vector<PageRun> runs() {
    std::vector<PageRun> all;
    for (const Device& d : devices())
        for (bool raster : {false, true}) all.push_back({d, raster, d.name == "cmyspool-a3" ? 3 : 0});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cmyspool, RandomPages, testing::ValuesIn(runs()), [](const auto& info) {
    std::string n = info.param.d.name + (info.param.raster ? "_raster" : "_vector");
    // GoogleTest accepts only letters, digits and underscores in these names, and the device names
    // contain dashes.
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

}  // namespace
