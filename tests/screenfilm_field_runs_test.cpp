// The screen at every exposure step against the plain rule: for each colour and
// pass, from the brightest used level down, the screen shows exactly the pixels
// of the pass's records whose level is at least the step's level. Pages of
// random and structured rows, with far more runs than one reading of a field
// can hold, so the field's runs are collected in several windows.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "screenfilm_support.h"

namespace {
using namespace screenfilm;

constexpr int COLUMNS = 640;
constexpr uint32_t SCREEN = 0xB8000;
constexpr size_t SCREEN_BYTES = 16384;

// One row of levels for a colour: structured kinds by row number, else random
// runs of 1 to `longest` pixels.
std::vector<uint8_t> levels_row(int row, int colour, std::mt19937& random) {
    std::vector<uint8_t> v(COLUMNS, 0);
    auto runs = [&](std::vector<int> lengths, std::vector<uint8_t> values) {
        int x = 0;
        for (size_t i = 0; x < COLUMNS; ++i) {
            const int n = lengths[i % lengths.size()];
            for (int k = 0; k < n && x < COLUMNS; ++k) v[size_t(x++)] = values[i % values.size()];
        }
    };
    switch ((row + 3 * colour) % 12) {
        case 0: break;                                   // blank
        case 1: runs({COLUMNS}, {200}); break;           // full
        case 2: runs({1}, {7, 9}); break;                // alternating
        case 3: runs({127, 128, 129}, {30, 31, 0}); break;
        case 4: runs({255, 256, 257}, {90, 91, 92}); break;  // records split runs after 256
        case 5: v[COLUMNS - 1] = 250; v[0] = 1; break;   // at the row's ends; level 1 has time 0 in red
        default: {
            const int longest = row % 2 ? 3 : 9;
            for (int x = 0; x < COLUMNS;) {
                const int n = std::uniform_int_distribution<int>(1, longest)(random);
                const uint8_t level = uint8_t(std::uniform_int_distribution<int>(0, 255)(random));
                for (int k = 0; k < n && x < COLUMNS; ++k) v[size_t(x++)] = level;
            }
        }
    }
    return v;
}

struct Step {
    int colour, pass;
    std::vector<uint8_t> screen;
};

struct Case {
    int film_type, line_mode;
};

class ScreenfilmFieldRuns : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenfilmFieldRuns, EveryStepShowsThePixelsAtOrAboveItsLevel) {
    const Case c = GetParam();
    Film f({c.film_type, c.line_mode});
    std::vector<Step> steps;
    int colour = -1, pass = 0;
    f.camera.set_responder([&](const std::string& command, size_t) {
        if (command.size() == 2 && command[0] == 'M') colour = command[1] - '1', pass = 0;
        if (command == "J") pass = 1;
        if (!command.empty() && command[0] == 'E') steps.push_back({colour, pass, f.s.machine().read(SCREEN, SCREEN_BYTES)});
        return emu::CameraReply{};
    });
    ASSERT_EQ(f.open(), 0);
    f.copies(1);

    std::mt19937 random(uint32_t(c.film_type * 7 + c.line_mode));
    PageLevels page(f.rows());
    std::vector<std::vector<uint8_t>> picture;
    for (int row = 0; row < f.rows(); ++row) {
        std::array<std::vector<uint8_t>, 3> levels;
        for (int k = 0; k < 3; ++k) levels[size_t(k)] = levels_row(row, k, random);
        std::vector<uint8_t> rgb;
        for (int x = 0; x < COLUMNS; ++x)
            for (int k = 0; k < 3; ++k) {
                rgb.push_back(levels[size_t(k)][size_t(x)]);
                page.at(row, x)[size_t(k)] = levels[size_t(k)][size_t(x)];
            }
        picture.push_back(rgb);
    }
    Drawing d(f);
    f.page([&] { d.image(0, f.y_max(), picture); });
    ASSERT_TRUE(f.camera.problems().empty()) << f.camera.problems().front();

    // The reference: per colour and pass, the used levels from the top down,
    // each step's screen the pixels at or above it, until the next level's time is 0.
    const bool interlaced = f.rows() == 400, flip = film_flips(c.film_type);
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        std::set<int, std::greater<int>> used;
        for (const auto& px : page.levels) used.insert(px[size_t(k)]);
        used.insert(0);
        for (int p = 0; p < (interlaced ? 2 : 1); ++p) {
            for (auto level = used.begin(); *level != 0; ++level) {
                ASSERT_LT(at, steps.size()) << "colour " << k << " pass " << p << " level " << *level;
                const Step& s = steps[at++];
                ASSERT_EQ(s.colour, k);
                ASSERT_EQ(s.pass, p);
                int wrong = 0;
                for (int line = 0; line < 200; ++line) {
                    const int shown = flip ? 199 - line : line;  // the i-th record shown
                    const int record = interlaced ? 2 * shown + (p == int(flip) ? 0 : 1) : shown;
                    const size_t offset = size_t(line / 2) * 80 + (line & 1 ? 0x2000 : 0);
                    for (int x = 0; x < COLUMNS; ++x) {
                        const bool want = page.at(record, x)[size_t(k)] >= *level;
                        const bool got = (s.screen[offset + size_t(x / 8)] >> (7 - x % 8)) & 1;
                        if (want != got && ++wrong <= 3)
                            ADD_FAILURE() << "colour " << k << " pass " << p << " level " << *level << " line " << line
                                          << " x " << x << ": " << got;
                    }
                }
                ASSERT_EQ(wrong, 0);
                if (film_time(c.film_type, k, *std::next(level)) == 0) break;
            }
        }
    }
    EXPECT_EQ(at, steps.size()) << "no further steps";
    EXPECT_EQ(f.s.close(0), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenfilmFilms, ScreenfilmFieldRuns,
                         ::testing::Values(Case{0, 0}, Case{0, 1}, Case{2, 1}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.film_type) + "_rows" +
                                    std::to_string(info.param.line_mode ? 400 : 200);
                         });

}  // namespace
