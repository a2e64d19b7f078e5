// The film raster core's image rows at the band's edges, through dpalette on
// its recorder model: what the recorder receives is what the band held.
#include <gtest/gtest.h>

#include "dpalette_rig.h"

namespace {
using dpalette_test::Rig;
using Bytes = std::vector<uint8_t>;

Bytes picture_row(int width, int row) {
    Bytes b;
    for (int k = 0; k < width; ++k) b.insert(b.end(), {uint8_t(10 * row + k + 1), uint8_t(100 + k), uint8_t(200 + k)});
    return b;
}

int16_t state_word(Rig& r, uint16_t offset) {
    const DriverInfo info = r.s.info();
    return int16_t(r.s.machine().read16(emu::linear(info.work_area.segment, info.work_area.offset) + offset));
}

TEST(FilmRasterCore, AnImageStartingAboveTheBandStoresFromItsFirstRowInside) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);  // 512 dots; the first band is rows 341..326
    r.s.begin_band();
    // Ten pixels from x = -3: pixels 3..9 land on columns 0..6.
    r.s.begin_image({-3, 345, 10, 30});
    EXPECT_EQ(state_word(r, 0x06), 3);      // left_skip
    EXPECT_EQ(state_word(r, 0x08), 345);    // current_row
    EXPECT_EQ(state_word(r, 0x0C), 0);      // first_area
    for (int row = 0; row < 30; ++row) r.s.image_row(picture_row(10, row));
    ASSERT_EQ(r.s.end_band(), 1);
    ASSERT_EQ(r.s.end_band(), 1);  // the next band: nothing was drawn into it
    const emu::FilmExposure& e = r.dev.current_exposure();
    for (int band_row = 0; band_row < 32; ++band_row)
        for (int x = 0; x < 8; ++x) {
            const int image_row = band_row + 4;  // rows 345..342 lay above the band
            const uint8_t want = band_row < 16 && x < 7 ? uint8_t(10 * image_row + x + 3 + 1) : 0;
            EXPECT_EQ(e.at(0, x, band_row), want) << "row " << band_row << " column " << x;
        }
}

TEST(FilmRasterCore, AnImageOutsideTheBandOrClipWindowStoresNothing) {
    struct Case {
        const char* what;
        std::vector<int16_t> image;  // x, y, width, rows
    };
    const std::vector<Case> cases = {
        {"right of the clip window", {400, 341, 10, 4}},
        {"left of it", {-20, 341, 10, 4}},
        {"below the band", {0, 325, 10, 4}},
        {"above the band", {0, 400, 10, 20}},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        r.s.set_clip(0, 0, 300, 341);
        r.s.begin_band();
        r.s.begin_image(c.image);
        for (int row = 0; row < 6; ++row) r.s.image_row(picture_row(10, row));
        r.dev.clear_record();
        ASSERT_EQ(r.s.end_band(), 1);
        for (const auto& f : r.dev.frames())
            if (f.letters == "LE") EXPECT_EQ(Bytes(f.data.begin() + 2, f.data.end()), (Bytes{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0})) << c.what;
    }
}

TEST(FilmRasterCore, EachPassKeepsItsOwnComponentOfAnImage) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    for (int band = 0; band < 3 * 22; ++band) {
        r.s.begin_band();
        if (band % 22 == 0) {
            r.s.begin_image({0, 341, 4, 1});
            r.s.image_row(picture_row(4, 0));
        }
        r.s.end_band();
    }
    ASSERT_EQ(r.dev.exposures().size(), 1u);
    const emu::FilmExposure& e = r.dev.exposures()[0];
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(e.at(0, x, 0), 1 + x);
        EXPECT_EQ(e.at(1, x, 0), 100 + x);
        EXPECT_EQ(e.at(2, x, 0), 200 + x);
    }
}
}  // namespace
