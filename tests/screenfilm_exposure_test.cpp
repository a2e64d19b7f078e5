// The screenfilm module's exposures as the camera model takes them: each pixel's
// total exposure per colour against the film's time for its level.
#include <gtest/gtest.h>

#include <set>

#include "emulator/module_map.h"
#include "screenfilm_support.h"

namespace {
using namespace screenfilm;

// Film types run from 0 to 3; line mode 0 is a page of 200 rows, 1 a page of 400 exposed as two
// fields.
struct InvariantCase {
    int film_type, line_mode;
};

class ScreenfilmInvariant : public ::testing::TestWithParam<InvariantCase> {};

// The same shapes go two ways: through the module in the draw callback, and into the page model by
// the model_ calls. The film is then held against the model, so a shape changed in one list must
// be changed in the other.
TEST_P(ScreenfilmInvariant, EveryPixelGetsItsLevelsTime) {
    const InvariantCase c = GetParam();
    Film f({c.film_type, c.line_mode});
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    Drawing d(f);
    const int16_t top = f.y_max();
    const auto picture = gradient_rows(3);
    auto draw = [&] {
        // On a 200-row page the bands are 199 to 195, 194 to 190 and so on, so rows 191 to 197
        // take part of two bands and the rectangle must join up again on the film.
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

    expect_film_shows(f, d.page);
    EXPECT_EQ(f.s.close(0), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenfilmFilms, ScreenfilmInvariant,
                         ::testing::Values(InvariantCase{0, 0}, InvariantCase{1, 0}, InvariantCase{2, 0},
                                           InvariantCase{3, 0}, InvariantCase{0, 1}, InvariantCase{1, 1},
                                           InvariantCase{2, 1}, InvariantCase{3, 1}),
                         [](const auto& info) {
                             // Gives names such as type2_rows400. GoogleTest accepts letters,
                             // digits and underscores here and needs a different name for each
                             // case.
                             return "type" + std::to_string(info.param.film_type) + "_rows" +
                                    std::to_string(info.param.line_mode ? 400 : 200);
                         });

}  // namespace

namespace {

// The module's tables as open built them.
struct Tables {
    // One flat array, 256 entries a colour: colour 2, level 10 is entry 2 * 256 + 10 = 522.
    std::vector<int16_t> times;  // colour x 256
    // Maps a drawn value to the level that stands for its exposure time: in type 0 red, values 3
    // to 8 share time 1 and become level 3.
    std::vector<uint8_t> levels;
    int16_t time(int colour, int level) const { return times[size_t(colour * 256 + level)]; }
    uint8_t level(int colour, int value) const { return levels[size_t(colour * 256 + value)]; }
};

// Opens the module for one film type and copies both tables out of its memory, so the result
// outlives the Film. The check on open is an EXPECT because an ASSERT cannot be used in a function
// that returns a value.
Tables tables_of(int film_type) {
    Film f({film_type});
    EXPECT_EQ(f.open(), 0);
    const ModuleMap map = ModuleMap::load("screenfilm");
    // A real-mode segment starts at 16 times its number; adding a symbol's offset gives the linear
    // address to read.
    const uint32_t data = f.s.host().data_segment() * 16u;
    Tables t;
    t.times.resize(3 * 256);
    t.levels = f.s.machine().read(data + map.at("level_lut").segment_offset, 3 * 256);
    // The length is in bytes, two for each of the 768 times, so the vector must have its full size
    // before this read.
    f.s.machine().read(data + map.at("exposure_table").segment_offset, t.times.data(), 3 * 256 * 2);
    return t;
}

TEST(ScreenfilmTables, WorkedExamplesOfTheCurves) {
    const Tables t0 = tables_of(0);
    // Levels 0 to 2 get no time, 3 to 8 get 1, 9 to 14 get 2, 15 to 19 get 3, and 20 is the first
    // with 4. The level table below holds the first level of each of these runs.
    const int red_times[21] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4};
    const int red_levels[21] = {0, 0, 0, 3, 3, 3, 3, 3, 3, 9, 9, 9, 9, 9, 9, 15, 15, 15, 15, 15, 20};
    for (int l = 0; l <= 20; ++l) {
        EXPECT_EQ(t0.time(0, l), red_times[l]) << "level " << l;
        EXPECT_EQ(t0.level(0, l), red_levels[l]) << "level " << l;
    }
    // One level apart but two units of time: at the bright end the curve skips times, while at the
    // dark end several levels share one.
    EXPECT_EQ(t0.time(0, 254), 132);
    EXPECT_EQ(t0.time(0, 255), 134);
    EXPECT_EQ(t0.level(0, 255), 255);

    // Counts the different times of a colour and checks that the level table has as many different
    // levels, since levels with equal time fold into one.
    auto distinct = [](const Tables& t, int colour) {
        std::set<int> times, levels;
        for (int l = 0; l < 256; ++l) {
            times.insert(t.time(colour, l));
            levels.insert(t.level(colour, l));
        }
        EXPECT_EQ(times.size(), levels.size()) << "one level per time";
        return times.size();
    };
    EXPECT_EQ(distinct(t0, 1), 43u);  // type 0 green
    EXPECT_EQ(distinct(tables_of(2), 0), 207u);  // type 2 red
}

// Calls pixel once for each column from the left and packs the results as red, green, blue, three
// bytes a pixel.
std::vector<uint8_t> rgb_row(int width, const std::function<std::array<uint8_t, 3>(int)>& pixel) {
    std::vector<uint8_t> row;
    for (int i = 0; i < width; ++i) {
        const auto p = pixel(i);
        row.insert(row.end(), p.begin(), p.end());
    }
    return row;
}

// What the camera is told for one page, from the start command to the finish.
TEST(ScreenfilmExposure, CommandsOfAPage) {
    const auto levels_row = [](std::vector<uint8_t> reds) {
        return std::vector<std::vector<uint8_t>>{rgb_row(int(reds.size()), [&](int i) {
            return std::array<uint8_t, 3>{reds[size_t(i)], 0, 0};
        })};
    };
    // A step's E number is the time of its level less that of the next lower one in use, as
    // brighter pixels stay lit through the later steps. Red 200 gets 33 + 16 = 49 in total and red
    // 100 gets 16.
    struct Case {
        const char* what;
        Options options;
        std::array<uint8_t, 3> rect_colour;  // a rectangle, or none when all 0
        std::vector<std::vector<uint8_t>> image;
        std::vector<std::string> commands;
    } cases[] = {
        {"only level 255 of red", {0}, {255, 0, 0}, {}, {"S", "M1", "E134", "M2", "M3", "M5", "T"}},
        {"red 200 and 100: the difference, then the rest", {0}, {0, 0, 0}, levels_row({200, 100}),
         {"S", "M1", "E33", "E16", "M2", "M3", "M5", "T"}},
        {"a level of time 0 gets no step", {0}, {0, 0, 0}, levels_row({255, 1}),
         {"S", "M1", "E134", "M2", "M3", "M5", "T"}},
        {"equal times: E with no digits", {0}, {0, 0, 0}, levels_row({4, 3}),
         {"S", "M1", "E", "E1", "M2", "M3", "M5", "T"}},
        {"blue plane all 0", {0}, {255, 255, 0}, {}, {"S", "M1", "E134", "M2", "E42", "M3", "M5", "T"}},
        {"400 rows: a field per pass", {0, 1}, {255, 0, 0}, {},
         {"S", "M1", "I", "E134", "J", "E134", "M2", "I", "J", "M3", "I", "J", "M5", "T"}},
        {"film type 2 starts with D and has no finish", {2}, {0, 0, 0}, levels_row({255}),
         {"D", "M1", "E940", "M2", "M3", "M5"}},
    };
    for (const Case& c : cases) {
        Film f(c.options);
        ASSERT_EQ(f.open(), 0) << c.what;
        f.copies(1);
        f.colour(c.rect_colour[0], c.rect_colour[1], c.rect_colour[2]);
        Drawing d(f);
        f.page([&] {
            // Rows 5 and 6 put one row in each field of a 400-row page, which is why both passes
            // of that case have an E134.
            if (c.rect_colour != std::array<uint8_t, 3>{0, 0, 0}) f.s.fill_rect(5, 5, 6, 6);
            if (!c.image.empty()) d.image(300, 100, c.image);
        });
        EXPECT_EQ(f.camera.commands(), c.commands) << c.what;
        EXPECT_TRUE(f.camera.problems().empty()) << c.what;
        EXPECT_EQ(f.video.mode_sets(), (std::vector<uint8_t>{6, 3})) << c.what << ": mode 6, then the host's";
    }
}

// The plane files after the first band: one record per band row, 640 equal
// pixels as three pairs, alternating ones as 640.
TEST(ScreenfilmSpool, BandRowsAsRecords) {
    // Bands are ended by hand here because the plane files are emptied once a page is finished.
    Film f;
    ASSERT_EQ(f.open(), 0);
    Drawing d(f);
    const auto alternating = rgb_row(640, [](int i) { return std::array<uint8_t, 3>{uint8_t(i & 1 ? 7 : 9), 5, 0}; });
    d.image(0, 199, {alternating});
    ASSERT_EQ(f.s.end_band(), 1);
    const std::vector<std::string> files = f.s.dos().files();
    ASSERT_EQ(files.size(), 3u);
    // A record is its length in bytes, low byte first, then pairs of run length less one and
    // level: 256 + 256 + 128 = 640 pixels in 6 bytes.
    auto equal_row = [](uint8_t v) { return std::vector<uint8_t>{6, 0, 255, v, 255, v, 127, v}; };
    // 640 runs of one pixel take 640 * 2 = 1280 bytes, 0x0500, stored as 00 05. Each run's count
    // byte is 0.
    std::vector<uint8_t> red = {0x00, 0x05};  // n = 1280
    for (int i = 0; i < 640; ++i) red.insert(red.end(), {0, uint8_t(i & 1 ? 7 : 9)});
    for (int r = 1; r < 5; ++r) {
        const auto e = equal_row(0);
        red.insert(red.end(), e.begin(), e.end());
    }
    std::vector<uint8_t> green = equal_row(5), blue = equal_row(0);
    for (int r = 1; r < 5; ++r) {
        const auto e = equal_row(0);
        green.insert(green.end(), e.begin(), e.end());
        blue.insert(blue.end(), e.begin(), e.end());
    }
    std::vector<std::vector<uint8_t>> contents;
    for (const auto& name : files) contents.push_back(f.s.dos().file(name));
    // The files' names are DOS's; each colour's file is one of the three.
    EXPECT_NE(std::find(contents.begin(), contents.end(), red), contents.end());
    // The three expected contents differ, so finding each of them among three files leaves no file
    // unaccounted for.
    EXPECT_NE(std::find(contents.begin(), contents.end(), green), contents.end());
    EXPECT_NE(std::find(contents.begin(), contents.end(), blue), contents.end());
    for (const auto& name : files) EXPECT_EQ(name.find('\\', 1), std::string::npos) << name << " in the root";
}

// A band nothing was drawn in is spooled as five blank rows in every plane, and
// the band drawn after it holds only its own drawing.
TEST(ScreenfilmSpool, BlankBandBetweenDrawnOnes) {
    Film f;
    ASSERT_EQ(f.open(), 0);
    Drawing d(f);
    const auto red_row = rgb_row(640, [](int) { return std::array<uint8_t, 3>{9, 0, 0}; });
    const auto green_row = rgb_row(640, [](int) { return std::array<uint8_t, 3>{0, 7, 0}; });
    d.image(0, 199, {red_row});
    ASSERT_EQ(f.s.end_band(), 1);
    // The second band must still add its five blank records; without them row 187 would move up by
    // five rows in the spool.
    ASSERT_EQ(f.s.end_band(), 1);  // rows 194..190: nothing drawn
    d.image(0, 187, {green_row});
    ASSERT_EQ(f.s.end_band(), 1);
    auto equal_row = [](uint8_t v) { return std::vector<uint8_t>{6, 0, 255, v, 255, v, 127, v}; };
    // Each plane: the rows of the three bands, top down; v(row) is the plane's level there.
    auto plane = [&](uint8_t at_199, uint8_t at_187) {
        // Rows 199 down to 185 are three bands of five, so each plane holds 15 records of 8 bytes,
        // 120 in all.
        std::vector<uint8_t> bytes;
        for (int row = 199; row > 184; --row) {
            const auto e = equal_row(row == 199 ? at_199 : row == 187 ? at_187 : 0);
            bytes.insert(bytes.end(), e.begin(), e.end());
        }
        return bytes;
    };
    std::vector<std::vector<uint8_t>> contents;
    for (const auto& name : f.s.dos().files()) contents.push_back(f.s.dos().file(name));
    ASSERT_EQ(contents.size(), 3u);
    for (const auto& want : {plane(9, 0), plane(0, 7), plane(0, 0)})
        EXPECT_NE(std::find(contents.begin(), contents.end(), want), contents.end());
}

// Rows of 1282-byte records: the eighth straddles the 9600-byte read buffer and
// is read whole after the reader goes back to its first byte.
TEST(ScreenfilmSpool, RecordAcrossTheReadBufferIsReadWhole) {
    // Seven records end at byte 7 * 1282 = 8974, so the eighth would run to 10256, past the 9600
    // the buffer holds.
    Film f({0});
    ASSERT_EQ(f.open(), 0);
    f.copies(1);
    Drawing d(f);
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 10; ++r)
        rows.push_back(rgb_row(640, [r](int i) {
            // Neighbouring pixels differ in red and green, which keeps runs at one pixel and the
            // records at full length. Red also shifts by a pixel from row to row, so a row read in
            // another's place shows up.
            return std::array<uint8_t, 3>{uint8_t((i + r) & 1 ? 255 : 120), uint8_t(i & 1 ? 0 : 40), 0};
        }));
    d.model_image(0, 199, rows);
    f.page([&] { d.image(0, 199, rows); });
    expect_film_shows(f, d.page);
}

}  // namespace
