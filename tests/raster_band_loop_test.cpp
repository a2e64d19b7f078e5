// The band, page and copies loop and when the engine calls each device hook,
// seen through a test module whose hooks report to the channel.
#include <gtest/gtest.h>

#include <functional>

#include "raster_test_support.h"
#include "stream_text.h"

namespace {
const std::string RASTER_FIXTURE = std::string(TEST_DRIVER_DIR) + "/raster-fixture.drv";

using Bytes = std::vector<uint8_t>;
Bytes emit(int16_t top, int16_t extent) {
    return {'E', uint8_t(top), uint8_t(top >> 8), uint8_t(extent), uint8_t(extent >> 8)};
}
const Bytes FF = {0x0C};

struct Fixture : RasterModule {
    explicit Fixture(const std::vector<std::pair<uint16_t, uint16_t>>& options = {})
        : RasterModule("raster-fixture", options, RASTER_FIXTURE) {}
    // One page the host's way: the results of every end_band, and the bytes sent.
    std::vector<uint16_t> page(uint8_t copies) {
        this->copies(copies);
        std::vector<uint16_t> results;
        for (int guard = 0; guard < 1000; ++guard) {
            s.begin_band();
            results.push_back(s.end_band());
            if (results.back() == 0) break;
        }
        return results;
    }
};

// Paper 0 of the fixture: 480 x 72 dots at 60 x 72 dpi, three 24-row bands.
TEST(RasterBandLoop, BandsHooksAndFormFeedOfOnePage) {
    Fixture f;
    EXPECT_EQ(f.s.channel().stream(), text("Iinit"));
    f.s.channel().clear();
    EXPECT_EQ(f.page(1), (std::vector<uint16_t>{1, 1, 0}));
    EXPECT_EQ(f.s.channel().stream(), (Bytes{'C', 1, 'P', 0} + emit(71, -1) + emit(47, -1) + emit(23, -1) + FF));
    EXPECT_EQ(f.info().band_top, 71);
    EXPECT_EQ(f.info().band_bottom, 48);
    EXPECT_EQ(f.info().copies, 0);
}

TEST(RasterBandLoop, EmitSeesTheBandBeforeItIsCleared) {
    Fixture f;
    f.s.channel().clear();
    f.copies(1);
    f.colour(0, 0, 0);
    f.s.begin_band();
    f.s.draw_span(0, 100, 60);
    f.s.end_band();
    f.s.begin_band();
    f.s.end_band();
    EXPECT_EQ(f.s.channel().stream(), (Bytes{'C', 1, 'P', 0} + emit(71, 12) + emit(47, -1)));
    EXPECT_EQ(f.byte(0, 11, 0), 0) << "cleared after its output";
}

// The clear after a band reaches every plane the band inked, whether a span in
// any colour or a picture inked it, so the next band starts blank in all four.
TEST(RasterBandLoop, NextBandStartsBlankInEveryPlane) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> draw;
    };
    const Case cases[] = {
        {"black and blue spans",
         [](Fixture& f) {
             f.colour(0, 0, 0);
             f.s.draw_span(0, 100, 60);
             f.colour(0, 0, 255);
             f.s.draw_span(40, 479, 50);
         }},
        {"yellow, then white over part of it and over blank rows",
         [](Fixture& f) {
             f.colour(255, 255, 0);
             f.s.draw_span(0, 479, 71);
             f.colour(255, 255, 255);
             f.s.draw_span(8, 200, 71);
             f.s.draw_span(0, 479, 48);
         }},
        {"a picture in red and cyan",
         [](Fixture& f) { f.image(16, 70, {{255, 0, 0, 0, 255, 255, 40, 40, 40}, {0, 255, 255, 255, 0, 0, 9, 9, 9}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.s.begin_band();
        c.draw(f);
        const host::RasterBandView drawn = f.band();
        ASSERT_NE(drawn.bytes, Bytes(drawn.bytes.size(), 0)) << "the band holds ink";
        f.s.end_band();
        const host::RasterBandView next = f.band();
        EXPECT_EQ(next.band_top, 47);
        EXPECT_EQ(next.bytes, Bytes(next.bytes.size(), 0));
    }
}

TEST(RasterBandLoop, CopiesRenderThePageAgain) {
    struct Case {
        uint16_t option4;  // 9: the copies hook sets copies to 1, as a printer that copies itself
        uint8_t copies;
        std::vector<uint16_t> results;
        Bytes stream;
    };
    const Bytes page_bands = emit(71, -1) + emit(47, -1) + emit(23, -1) + FF;
    const Case cases[] = {
        {0, 2, {1, 1, 1, 1, 1, 0}, Bytes{'C', 2, 'P', 0} + page_bands + Bytes{'C', 1, 'P', 0} + page_bands},
        {0, 0, {1, 1, 0}, Bytes{'C', 0, 'P', 0} + page_bands},  // 0 prints one copy
        {9, 3, {1, 1, 0}, Bytes{'C', 3, 'P', 0} + page_bands},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.copies));
        Fixture f({{4, c.option4}});
        f.s.channel().clear();
        EXPECT_EQ(f.page(c.copies), c.results);
        EXPECT_EQ(f.s.channel().stream(), c.stream);
    }
}

TEST(RasterBandLoop, PagesFollowWithoutANewOpen) {
    Fixture f({{3, 1}});  // paper 1: 792 x 720, thirty 24-row bands
    EXPECT_EQ(f.page(1).size(), 30u);
    f.s.channel().clear();
    EXPECT_EQ(f.page(1).size(), 30u);
    const Bytes& out = f.s.channel().stream();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{'C', 1, 'P', 1} + emit(719, -1)));
    EXPECT_EQ(Bytes(out.end() - 6, out.end()), emit(23, -1) + FF) << "the last band is rows 23..0";
}

// Paper 2 of the fixture is 7 rows high, less than a band: one band, rows 6..0.
TEST(RasterBandLoop, APageShorterThanABandTakesOneBand) {
    Fixture f({{3, 2}});
    EXPECT_EQ(f.info().band_top, 6);
    EXPECT_EQ(f.info().band_bottom, 0);
    f.s.channel().clear();
    EXPECT_EQ(f.page(1), (std::vector<uint16_t>{0}));
    EXPECT_EQ(f.s.channel().stream(), (Bytes{'C', 1, 'P', 2} + emit(6, -1) + FF));
    EXPECT_EQ(f.info().band_bottom, 0) << "and again at the page reset";
}

TEST(RasterBandLoop, CloseSendsTheResetAfterTheAbortFormFeed) {
    struct Case {
        uint16_t abort;
        Bytes stream;
    };
    const Case cases[] = {
        {0, Bytes{'R', 'S', 0} + text("reset")},
        {1, FF + Bytes{'R', 'S', 0} + text("reset")},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.s.channel().clear();
        EXPECT_EQ(f.s.close(c.abort), 0);
        EXPECT_EQ(f.s.channel().stream(), c.stream);
        ASSERT_FALSE(f.s.channel().calls().empty());
        EXPECT_EQ(f.s.channel().calls().back().bx, c.abort) << "channel_close takes the abort flag";
    }
}

// A real deliverable with the default hooks: the init string at open, the
// reset string (after selecting black) at close.
TEST(RasterBandLoop, DefaultHooksSendTheModuleStrings) {
    RasterModule m("sixbit-mono");
    EXPECT_EQ(m.s.channel().stream(), text("\x1bL07"));
    m.s.channel().clear();
    m.s.close(0);
    EXPECT_EQ(m.s.channel().stream(), text("\x1bL08"));
}

}  // namespace
