// Page and band geometry and the published DriverInfo of every raster
// deliverable, in every resolution mode on every paper it offers.
#include <gtest/gtest.h>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "raster_profiles.h"
#include "raster_test_support.h"

namespace {
using emu::DriverSession;

// Each parameter is one row of raster_rows(), so both tests below run once for every deliverable.
class RasterGeometry : public testing::TestWithParam<RasterRow> {};

// The tone steps of a ramp from `low` to 255.
int tone_steps_for(int low) { return (255 - low) * 16 / 256; }

TEST_P(RasterGeometry, EveryModeAndPaperGivesItsPageAndBands) {
    const RasterRow& r = GetParam();
    // One session serves all the modes and papers of a deliverable: each round sets its options
    // before open(), and close(0) ends it before the next round opens again.
    DriverSession s(driver_path(r.name));
    for (int mode = 0; mode < 3; ++mode)
        for (int paper = 0; paper < 4; ++paper) {
            // A width of 0 marks a paper the deliverable does not offer. Selecting it would leave
            // the previous paper in force, so the sizes computed below would not apply.
            if (r.paper_w[paper] == 0) continue;
            SCOPED_TRACE("mode " + std::to_string(mode) + " paper " + std::to_string(paper));
            s.set_option(2, uint16_t(mode));
            s.set_option(3, uint16_t(paper));
            s.channel().clear();
            ASSERT_EQ(s.open(), 0);
            // Paper sizes are in tenths of an inch and the division drops any fraction of a dot:
            // 60 dpi on a width of 80 gives 480 dots, numbered 0 to 479.
            const int width = r.x_dpi[mode] * r.paper_w[paper] / 10;
            const int height = r.y_dpi[mode] * r.paper_h[paper] / 10;
            const DriverInfo info = s.info();
            EXPECT_EQ(info.x_max, width - 1);
            EXPECT_EQ(info.y_max, height - 1);
            EXPECT_EQ(info.aspect_x, r.x_dpi[mode] / r.aspect_divisor);
            EXPECT_EQ(info.aspect_y, r.y_dpi[mode] / r.aspect_divisor);
            EXPECT_EQ(info.resolution_scale, r.x_dpi[mode] / 30);
            // The ramp's low end depends on the mode: low 0 gives 255 * 16 / 256 = 15 steps, low
            // 112 gives 143 * 16 / 256 = 8.
            EXPECT_EQ(info.tone_steps, tone_steps_for(r.ramp_low[mode]));

            // Bands step down by band_rows from the top; the last one ends at row 0.
            const int bands = (height + r.band_rows - 1) / r.band_rows;
            // One copy makes a single pass over the page, so end_band() can answer 0 after exactly
            // the number of bands just computed.
            s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), 1);
            for (int b = 0; b < bands; ++b) {
                // The info is read afresh in each round because end_band() moves the band edges
                // on. They are checked before begin_band(), as they must already describe the band
                // about to be drawn.
                const DriverInfo band = s.info();
                const int top = height - 1 - b * r.band_rows;
                ASSERT_EQ(band.band_top, top) << "band " << b;
                // The clamp to 0 matters only for a short last band: 998 rows in bands of 50 make
                // 20 bands, and the last has top 47 and bottom 0 instead of -2.
                ASSERT_EQ(band.band_bottom, std::max(0, top - r.band_rows + 1)) << "band " << b;
                EXPECT_EQ(s.begin_band(), 0);
                // The answer 1 means another band follows, 0 that the page is finished. A wrong
                // answer stops the test, since later bands would be out of step.
                ASSERT_EQ(s.end_band(), b + 1 < bands ? 1 : 0) << "band " << b;
            }
            // Rounding the band count up leaves between 1 and band_rows rows for the last band:
            // 998 - 19 * 50 = 48.
            const int last_height = height - (bands - 1) * r.band_rows;
            EXPECT_GE(last_height, 1);
            EXPECT_LE(last_height, r.band_rows);
            EXPECT_EQ(s.info().band_top, height - 1) << "back at the top after the page";
            s.close(0);
        }
}

TEST_P(RasterGeometry, PublishesTheRasterCapabilities) {
    const RasterRow& r = GetParam();
    DriverSession s(driver_path(r.name));
    // No options are set, so these values are those of the default mode and paper. Only the colour
    // model and the work area size depend on the row.
    s.open();
    const DriverInfo info = s.info();
    EXPECT_EQ(info.colour_model, r.planes == 4 ? 0 : 2);
    EXPECT_EQ(info.capabilities[0], 0);
    EXPECT_EQ(info.capabilities[1], 0);
    EXPECT_EQ(info.min_line_width, 1);
    // Element i lies at byte offset 5 + i of DriverInfo, so the sixth element, checked separately,
    // is the one at 0x0A.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(info.capabilities_5[i], 0) << "+0x0" << 5 + i;
    EXPECT_EQ(info.capabilities_5[5], 1) << "+0x0A";
    EXPECT_EQ(info.row_format, 0);
    EXPECT_EQ(info.aux_x, 0);
    EXPECT_EQ(info.aux_y, 0);
    EXPECT_EQ(info.device_class, 2);
    EXPECT_EQ(info.capabilities_b[0], 0);
    EXPECT_EQ(info.capabilities_b[1], 0);
    EXPECT_EQ(info.colour_count, 255);
    // The OR is 0 only when both halves are 0, which tests for a null far pointer in one
    // comparison.
    EXPECT_EQ(info.palette.offset | info.palette.segment, 0);
    EXPECT_EQ(info.work_area_size, r.work_area_size);
    EXPECT_NE(info.work_area.segment, 0);
    EXPECT_EQ(info.host_command.offset | info.host_command.segment, 0);
    // The work area is the host's: it can write a whole row of the widest page.
    std::vector<uint8_t> row(size_t(r.work_area_size), 0xA5);
    s.machine().write(emu::linear(info.work_area.segment, info.work_area.offset), row.data(), row.size());
}

INSTANTIATE_TEST_SUITE_P(All, RasterGeometry, testing::ValuesIn(raster_rows()),
                         [](const auto& p) {
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so the hyphens of the deliverable names are replaced.
                             std::string n = p.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// The worked examples, each with the numbers as printed.
TEST(RasterGeometryExamples, PrintedCases) {
    struct Case {
        std::string name;
        int mode, paper;
        int x_max, y_max, band_bottom, aspect_x, aspect_y, scale, tone_steps;
    };
    // The band height follows from y_max - band_bottom + 1: 24 rows in the first three cases, and
    // 997 - 948 + 1 = 50 in the last.
    const Case cases[] = {
        {"escp24colour-wide", 0, 0, 479, 599, 576, 1, 1, 2, 15},
        {"sixbit-colour", 1, 1, 4751, 1871, 1848, 2, 1, 12, 15},
        {"escp9colour-wide", 2, 0, 1919, 2159, 2136, 20, 18, 8, 8},
        {"pcl-192", 0, 0, 632, 997, 948, 1, 1, 3, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverSession s(driver_path(c.name));
        s.set_option(2, uint16_t(c.mode));
        s.set_option(3, uint16_t(c.paper));
        s.open();
        const DriverInfo i = s.info();
        EXPECT_EQ(i.x_max, c.x_max);
        EXPECT_EQ(i.y_max, c.y_max);
        // Straight after the open the first band is already published, so its top is the page's
        // top row.
        EXPECT_EQ(i.band_top, c.y_max);
        EXPECT_EQ(i.band_bottom, c.band_bottom);
        EXPECT_EQ(i.aspect_x, c.aspect_x);
        EXPECT_EQ(i.aspect_y, c.aspect_y);
        EXPECT_EQ(i.resolution_scale, c.scale);
        EXPECT_EQ(i.tone_steps, c.tone_steps);
    }
}

// The tone ramp's products wrap to negative 16-bit values from 32768 on, which
// rounds the upper half up: entry 129 of the ramp from 0 is 129, not 128.
TEST(RasterToneTable, EntriesOfTheRampsFrom0And112) {
    struct Case {
        uint16_t mode;  // escp9colour-wide: ramp low 0 in mode 0, 112 in mode 2
        std::vector<std::pair<int, int>> entries;  // colour value, level
    };
    std::vector<std::pair<int, int>> from_0 = {{0, 0},     {127, 126}, {128, 127}, {129, 129},
                                               {130, 130}, {254, 254}, {255, 255}};
    // Colour value 0 stays at level 0, but 1 to 17 are all lifted to 16.
    for (int i = 1; i <= 17; ++i) from_0.push_back({i, 16});
    // In the ramp from 112, 254 * 143 = 36322 wraps to -29214. Divided by 256 towards zero that is
    // -114, whose low byte is 142, and 112 + 142 = 254. Without the wrap the level would be 253.
    const Case cases[] = {{0, from_0}, {2, {{0, 112}, {1, 112}, {2, 113}, {3, 113}, {254, 254}, {255, 255}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RasterModule m("escp9colour-wide", {{2, c.mode}});
        // The map gives the table's offset within the data segment, so the address needs the
        // segment at which this session loaded the module.
        const uint32_t table = emu::linear(m.s.host().data_segment(), m.map.at("TONE_TABLE").segment_offset);
        const std::vector<uint8_t> levels = m.s.machine().read(table, 256);
        for (const auto& [value, level] : c.entries) EXPECT_EQ(levels[size_t(value)], level) << "entry " << value;
        // The listed entries are samples; this covers the whole table, including the step where
        // the products turn negative.
        for (int i = 1; i < 256; ++i) ASSERT_GE(levels[size_t(i)], levels[size_t(i - 1)]) << "non-decreasing at " << i;
    }
}

// Values outside a table are ignored: the previous value stays.
TEST(RasterOptions, OutOfRangeValuesKeepThePreviousSetting) {
    struct Case {
        std::string name;
        std::vector<std::pair<uint16_t, uint16_t>> options;
        int x_max, y_max;
        uint16_t line_word;
    };
    // Options apply in order and the last accepted value wins: mode 1 followed by 0xFFFF keeps the
    // 1439 x 1799 limits of mode 1 and does not fall back to mode 0.
    const Case cases[] = {
        {"escp24colour-wide", {{2, 3}}, 479, 599, 0x060C},
        {"escp24colour-wide", {{2, 1}, {2, 0xFFFF}}, 1439, 1799, 0x060C},
        {"escp24colour-wide", {{3, 4}}, 479, 599, 0x060C},
        {"escp24colour-narrow", {{3, 1}, {3, 2}}, 467, 659, 0x060C},  // paper 2 is 0 x 0 here
        {"escp24colour-narrow", {{3, 3}}, 479, 599, 0x060C},
        {"escp24colour-wide", {{1, 5}, {1, 6}}, 479, 599, 0x0780},
        {"escp24colour-wide", {{1, 2}, {1, 5}}, 479, 599, 0x0780},
        {"escp24colour-wide", {{0, 3}, {5, 2}, {7, 1}}, 479, 599, 0x060C},  // unknown numbers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " case line word " + std::to_string(c.line_word));
        DriverSession s(driver_path(c.name));
        for (const auto& [n, v] : c.options) s.set_option(n, v);
        s.open();
        EXPECT_EQ(s.info().x_max, c.x_max);
        EXPECT_EQ(s.info().y_max, c.y_max);
        // The line word is the second parameter of the first channel call, so at least one call
        // must exist before it is indexed.
        ASSERT_FALSE(s.channel().calls().empty());
        EXPECT_EQ(s.channel().calls()[0].params[1], c.line_word);
    }
}

}  // namespace
