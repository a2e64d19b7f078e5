// The screenfilm module's exposures as the camera model takes them: each pixel's
// total exposure per colour against the film's time for its level.
#include <gtest/gtest.h>

#include "screenfilm_support.h"

namespace {
using namespace screenfilm;

// Draws on a Film and keeps the levels the page should show.
struct Drawing {
    Film& f;
    PageLevels page;
    explicit Drawing(Film& film) : f(film), page(film.rows()) {}

    // Spans go through the level map, whose levels have the colour's own time.
    void rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::array<uint8_t, 3> rgb) {
        f.colour(rgb[0], rgb[1], rgb[2]);
        f.s.fill_rect(x0, y0, x1, y1);
    }
    void model_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::array<uint8_t, 3> rgb) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) page.at(f.y_max() - y, x) = rgb;
    }
    // The rows of a picture inside the current band, as the host sends them.
    void image(int16_t x, int16_t y_top, const std::vector<std::vector<uint8_t>>& rows) {
        const DriverInfo info = f.s.info();
        int first = -1;
        for (int r = 0; r < int(rows.size()); ++r) {
            const int y = y_top - r;
            if (y > info.band_top || y < info.band_bottom) continue;
            if (first < 0) {
                first = r;
                f.s.begin_image({x, int16_t(y), int16_t(rows[0].size() / 3)});
            }
            f.s.image_row(rows[size_t(r)]);
        }
    }
    void model_image(int16_t x, int16_t y_top, const std::vector<std::vector<uint8_t>>& rows) {
        for (int r = 0; r < int(rows.size()); ++r)
            for (int i = 0; i < int(rows[size_t(r)].size() / 3); ++i)
                for (int c = 0; c < 3; ++c) page.at(f.y_max() - (y_top - r), x + i)[size_t(c)] = rows[size_t(r)][size_t(3 * i + c)];
    }
};

std::vector<std::vector<uint8_t>> gradient_rows(int rows) {
    std::vector<std::vector<uint8_t>> all;
    for (int r = 0; r < rows; ++r) {
        std::vector<uint8_t> row;
        for (int i = 0; i < 256; ++i) row.insert(row.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(0)});
        all.push_back(row);
    }
    return all;
}

struct InvariantCase {
    int film_type, line_mode;
};

class ScreenfilmInvariant : public ::testing::TestWithParam<InvariantCase> {};

TEST_P(ScreenfilmInvariant, EveryPixelGetsItsLevelsTime) {
    const InvariantCase c = GetParam();
    Film f({c.film_type, c.line_mode});
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    Drawing d(f);
    const int16_t top = f.y_max();
    const auto picture = gradient_rows(3);
    auto draw = [&] {
        d.rect(10, int16_t(top - 8), 40, int16_t(top - 2), {200, 100, 9});  // across a band boundary
        d.rect(600, 50, 639, 53, {255, 17, 3});
        d.rect(30, 0, 31, 1, {1, 2, 250});  // the page's bottom rows
        d.image(100, 120, picture);
    };
    d.model_rect(10, int16_t(top - 8), 40, int16_t(top - 2), {200, 100, 9});
    d.model_rect(600, 50, 639, 53, {255, 17, 3});
    d.model_rect(30, 0, 31, 1, {1, 2, 250});
    d.model_image(100, 120, picture);
    f.page(draw);

    EXPECT_TRUE(f.camera.problems().empty()) << f.camera.problems().front();
    int wrong = 0;
    for (int colour = 0; colour < 3; ++colour)
        for (int row = 0; row < f.rows(); ++row)
            for (int x = 0; x < 640; ++x) {
                const uint32_t want = uint32_t(film_time(c.film_type, colour, d.page.at(row, x)[size_t(colour)]));
                const uint32_t got = f.camera.exposure(colour, row, x);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "colour " << colour << " row " << row << " x " << x << ": " << got << " for "
                                  << want;
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f.s.close(0), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenfilmFilms, ScreenfilmInvariant,
                         ::testing::Values(InvariantCase{0, 0}, InvariantCase{1, 0}, InvariantCase{2, 0},
                                           InvariantCase{3, 0}, InvariantCase{0, 1}, InvariantCase{1, 1},
                                           InvariantCase{2, 1}, InvariantCase{3, 1}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.film_type) + "_rows" +
                                    std::to_string(info.param.line_mode ? 400 : 200);
                         });

}  // namespace
