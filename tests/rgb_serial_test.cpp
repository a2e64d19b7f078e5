// The RGB row printer: open bytes and speed, page lengths and row commands,
// dithered spans of light, image rows, copies and abort, and printed pages
// against drawn ones.
#include <gtest/gtest.h>

#include "band_printer_support.h"

namespace {
const std::string RGB = "rgb-serial";
// This is an Itanium-mangled name: the 10 is the length of rgb_planes, and _GLOBAL__N_1 says that
// it sits in an unnamed namespace. Renaming the buffer in the module, or moving it out of that
// namespace, means changing this string too.
const std::string PLANES = "_ZN12_GLOBAL__N_110rgb_planesE";
// 79 bytes hold the 632 dots of a row, and a plane keeps the 10 rows of one band: 10 * 79 = 790.
constexpr int ROW = 79, PLANE = 790;
const Bytes INIT = {0x1B, 0x5B, 0x4B, 0x01, 0x00, 0x00, 0x1B, 0x5B, 0x30, 0x01, 0x00, 0x03};
// These 10 bytes go before the 3 * 79 = 237 data bytes of a row, so one row command is 247 bytes
// long.
const Bytes ROW_HEADER = {0x1B, 0x5B, 0x4F, 0xF2, 0x00, 0x80, 0x1F, 0x00, 0x64, 0x60};

struct Rgb : BandModule {
    explicit Rgb(const std::vector<std::pair<uint16_t, uint16_t>>& options = {}) : BandModule(RGB, options) {}
    // Plane p's bytes of band row r (0 = band_top).
    Bytes row(int plane, int r, int from = 0, int count = ROW) {
        // The planes follow one another, so row(1, 3, 78, 2) reads from 790 + 237 + 78 = 1105. A
        // count may run past the end of the row, which the clipping test uses to look at the next
        // row's first byte.
        return read(PLANES, uint32_t(plane * PLANE + r * ROW + from), size_t(count));
    }
    // Runs end_band until it returns 0; returns the number of calls.
    int finish_page() {
        for (int n = 1;; ++n) {
            s.begin_band();
            if (s.end_band() == 0) return n;
            // The cap turns a module that never reports the end of the page into a wrong count of
            // 1001 instead of a hang.
            if (n > 1000) return n;
        }
    }
};

TEST(RgbOpen, SendsSetUpAndPageLengthWithAFreshSpeedWord) {
    BandModule m(RGB, {{1, 3}, {2, 1}}, false);
    m.open();
    // The literal is split because a hex escape takes in every hex digit after it, and C is one.
    EXPECT_EQ(m.s.channel().stream(), INIT + text("\x1b" "C>"));
    EXPECT_EQ(m.s.channel().calls().front().params[1], 0x0600 | 96);
    m.s.close(0);
    m.s.set_option(1, 0);
    m.s.set_option(1, 6);  // no such speed: kept
    m.s.set_option(2, 2);  // no such length: kept
    m.open();
    const auto& calls = m.s.channel().calls();
    // The search runs backwards because the log can still hold the first open, whose speed word
    // has 96 in its low byte.
    const auto last_open = std::find_if(calls.rbegin(), calls.rend(), [](const emu::ChannelCall& c) {
        return c.kind == emu::ChannelCall::open;
    });
    ASSERT_NE(last_open, calls.rend());
    // Option 1 went from 3 to 0, so the low byte goes from 96 to 12. A word built on top of the
    // old one would give 96 | 12 = 108.
    EXPECT_EQ(last_open->params[1], 0x0600 | 12);
    EXPECT_EQ(m.info().y_max, 519);
    const DriverInfo info = m.info();
    EXPECT_EQ(info.row_format, 2);
    EXPECT_EQ(info.capabilities_5[5], 1);
    EXPECT_EQ(info.capabilities_b[1], 7);
    EXPECT_EQ(info.work_area_size, 1896);
    EXPECT_EQ(info.band_bottom, 519 - 9);
}

// option is the value of option 2, and bands counts the end_band calls for a page, the last one
// included: 640 rows / 10 = 64 and 520 / 10 = 52.
struct LengthCase {
    uint16_t option;
    int16_t y_max;
    int bands;
};
class RgbPageLength : public testing::TestWithParam<LengthCase> {};
TEST_P(RgbPageLength, EveryRowIsOneFullRowCommand) {
    Rgb m({{2, GetParam().option}});
    EXPECT_EQ(m.info().y_max, GetParam().y_max);
    const Bytes sent = m.sent_by([&] { EXPECT_EQ(m.finish_page(), GetParam().bands); });
    // Nothing was drawn, so all three planes hold FF, which is white because a set bit is light.
    // For 640 rows that is 640 * 247 bytes and one form feed.
    EXPECT_EQ(sent, times((GetParam().y_max + 1), ROW_HEADER + Bytes(3 * ROW, 0xFF)) + Bytes{0x0C});
    EXPECT_EQ(m.info().band_top, GetParam().y_max) << "back at the page top";
}
INSTANTIATE_TEST_SUITE_P(Lengths, RgbPageLength, testing::Values(LengthCase{0, 639, 64}, LengthCase{1, 519, 52}));

struct SpanCase {
    const char* name;
    uint8_t r, g, b;
    Bytes red, green, blue;  // byte 0 of band rows 0..3 (page rows 639..636)
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpanCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }
class RgbSpanColours : public testing::TestWithParam<SpanCase> {};
TEST_P(RgbSpanColours, LightOfEachPlaneFromItsChannel) {
    const SpanCase& c = GetParam();
    Rgb m;
    m.colour(0, 0, 0);  // black underneath: the span is opaque
    m.s.fill_rect(0, 600, 631, 639);
    m.colour(c.r, c.g, c.b);
    m.s.fill_rect(0, 636, 7, 639);
    const std::vector<Bytes> expected = {c.red, c.green, c.blue};
    // The second byte read must stay 0: the span ends at dot 7, and the black fill beside it may
    // not change.
    for (int plane = 0; plane < 3; ++plane)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(m.row(plane, r, 0, 2), (Bytes{expected[size_t(plane)][size_t(r)], 0}))
            << "plane " << plane << " row " << r;
}
// Pattern rows are listed from 0, but band row 0 uses pattern row 3, so the bytes appear in
// reverse. Level 8 takes FF FF FF 77, inverted to 00 00 00 88, and the band shows 88 00 00 00.
// Level 247 takes 88 00 00 00, inverted to 77 FF FF FF, and shows FF FF FF 77.
INSTANTIATE_TEST_SUITE_P(
    Colours, RgbSpanColours,
    testing::Values(SpanCase{"white", 255, 255, 255, Bytes(4, 0xFF), Bytes(4, 0xFF), Bytes(4, 0xFF)},
                    SpanCase{"black", 0, 0, 0, Bytes(4, 0), Bytes(4, 0), Bytes(4, 0)},
                    SpanCase{"red", 255, 0, 0, Bytes(4, 0xFF), Bytes(4, 0), Bytes(4, 0)},
                    // page row 639 uses pattern row 3, 638 row 2 ...
                    SpanCase{"grey_128", 128, 128, 128, {0xAA, 0x55, 0xAA, 0x55}, {0xAA, 0x55, 0xAA, 0x55},
                             {0xAA, 0x55, 0xAA, 0x55}},
                    // entry 1 (FF FF FF 77) inverted, and entry 15 (88 00 00 00)
                    SpanCase{"levels_8_and_247", 8, 247, 255, {0x88, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0x77},
                             Bytes(4, 0xFF)}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RgbSpans, ClippedInXAndYAndKeptInTheRow) {
    Rgb m;
    m.colour(0, 0, 0);
    m.s.set_clip(10, 0, 5000, 637);
    m.s.draw_span(0, 20, 638);  // above the window: dropped
    m.s.draw_span(0, 20, 637);  // cut to 10..20
    m.s.draw_span(630, 5000, 636);
    EXPECT_EQ(m.row(0, 1, 0, 3), (Bytes{0xFF, 0xFF, 0xFF}));
    // Black clears bits from dot 10 to dot 20: byte 1 keeps dots 8 and 9 (C0), and byte 2 keeps
    // dots 21 to 23 (07).
    EXPECT_EQ(m.row(0, 2, 0, 3), (Bytes{0xFF, 0xC0, 0x07}));
    EXPECT_EQ(m.row(1, 3, 78, 2), (Bytes{0xFC, 0xFF})) << "dots 630, 631, and the next row untouched";
}

TEST(RgbImages, RowsStoreTheirBitsAsTheyAreInTheirPlanes) {
    Rgb m;
    // An image row arrives as three image_row calls, red, green and blue, and each is stored at
    // once. Dots 10 to 13 are the mask 3C of byte 1, so red F0 over white gives C3 | (F0 & 3C) =
    // F3, with no shifting.
    m.s.begin_image({10, 639, 4, 2, 4, 2});
    // The row's byte 0 lines up with band byte 1; only its bits 5..2 are the image's.
    for (uint8_t v : {0xF0, 0x00, 0xA0}) m.s.image_row(Bytes{v});
    m.s.image_row(Bytes{0x50});  // second image row, red
    EXPECT_EQ(m.row(0, 0, 0, 3), (Bytes{0xFF, 0xF3, 0xFF}));
    EXPECT_EQ(m.row(1, 0, 1, 1), Bytes{0xC3});
    EXPECT_EQ(m.row(2, 0, 1, 1), Bytes{0xE3});
    EXPECT_EQ(m.row(0, 1, 1, 1), Bytes{0xD3});
    EXPECT_EQ(m.row(1, 1, 1, 1), Bytes{0xFF}) << "green of row 2 not yet sent";

    // The image before still lacks two planes of its second row. A new begin_image must start
    // again with red, here at band row 639 - 637 = 2.
    m.s.begin_image({0, 637, 632, 1, 632, 1});
    m.s.image_row(Bytes(ROW, 0x00));
    EXPECT_EQ(m.row(0, 2), Bytes(ROW, 0x00)) << "a full-width row covers all 79 bytes";
}

TEST(RgbImages, RowsOutsideTheBandAreDropped) {
    Rgb m;
    const std::vector<std::pair<std::string, uint32_t>> buffers = {{PLANES, 3 * PLANE},
                                                                   {"_ZN12_GLOBAL__N_111image_stateE", 12}};
    // The window reaches far past the page on all sides, so it asks for none of these rows to be
    // cut.
    m.s.set_clip(-2000, -2000, 30000, 30000);
    const Bytes before = m.outside(buffers);
    m.s.begin_image({0, 635, 632, 20, 632, 20});  // 6 rows in the band, 14 past it
    for (int r = 0; r < 20 * 3; ++r) m.s.image_row(Bytes(ROW, 0x00));
    // Rows 645 to 640 lie above the band and still use up their three calls each. Rows 639 to 636
    // land in band rows 0 to 3.
    m.s.begin_image({0, 645, 632, 10, 632, 10});  // starts above the band
    for (int r = 0; r < 10 * 3; ++r) m.s.image_row(Bytes(ROW, 0x00));
    m.colour(0, 0, 0);
    m.s.fill_rect(-2000, -2000, 30000, 30000);
    EXPECT_EQ(m.outside(buffers), before);
    EXPECT_EQ(m.row(0, 3), Bytes(ROW, 0x00));
    EXPECT_EQ(m.row(0, 0, 0, 1), Bytes{0x00}) << "band row 0 from the second image's row 645 - 639 + 1";
}

TEST(RgbCopies, TwoRenderingsThenDoneAndZeroIsOne) {
    for (const auto& [copies, renderings] : std::vector<std::pair<uint8_t, int>>{{2, 2}, {0, 1}, {1, 1}}) {
        Rgb m;
        m.copies(copies);
        int form_feeds = 0, calls = 0;
        // r starts at 1 only to enter the loop. Between two renderings end_band must return
        // non-zero, and it returns 0 once, after the last.
        for (uint16_t r = 1; r != 0 && calls < 1000; ++calls) {
            m.s.channel().clear();
            r = m.s.end_band();
            const Bytes sent = m.s.channel().take_stream();
            // A band sends 10 * 247 = 2470 bytes, and the one that ends a page has the form feed
            // as one byte more.
            const bool page_end = sent.size() == 10 * 247 + 1;
            form_feeds += page_end;
            if (page_end) EXPECT_EQ(sent.back(), 0x0C);
        }
        EXPECT_EQ(form_feeds, renderings) << "copies " << int(copies);
        EXPECT_EQ(calls, 64 * renderings);
    }
}

TEST(RgbClose, AbortEjectsThePage) {
    Rgb m;
    m.s.end_band();
    // One band has been sent, so the page is begun and the abort must push it out. The plain close
    // below follows an open with no bands, and sends nothing.
    EXPECT_EQ(m.sent_by([&] { m.s.close(1); }), Bytes{0x0C});
    m.open();
    EXPECT_EQ(m.sent_by([&] { m.s.close(0); }), Bytes{});
}

class RgbPrinted : public testing::TestWithParam<uint16_t> {};
TEST_P(RgbPrinted, EveryCopyIsTheDrawnPage) {
    Rgb m({{2, GetParam()}});
    const int width = 632;
    DrawnCapture drawn;
    host::JobRunner runner(m.s);
    runner.on_band_drawn([&] {
        drawn.band(m, width, [&](DrawnPage& page, const DriverInfo& band) {
            for (int r = 0; r <= band.band_top - band.band_bottom; ++r) {
                const Bytes red = m.row(0, r), green = m.row(1, r), blue = m.row(2, r);
                for (int x = 0; x < width; ++x) {
                    const uint8_t bit = uint8_t(0x80 >> (x % 8));
                    uint8_t ink = 0;
                    // The planes hold light and the decoded page holds ink, so a cleared bit
                    // becomes the complementary ink. A dot cleared in all three planes gets C, M
                    // and Y together.
                    if (!(red[size_t(x / 8)] & bit)) ink |= decoders::INK_C;
                    if (!(green[size_t(x / 8)] & bit)) ink |= decoders::INK_M;
                    if (!(blue[size_t(x / 8)] & bit)) ink |= decoders::INK_Y;
                    // Page rows count upwards and image rows downwards: with y_max 639, row 0 of
                    // the band whose top is 629 goes to image row 10.
                    page.at(x, band.y_max - (band.band_top - r)) = ink;
                }
            }
        });
    });
    // The fixture comes with the module open, and the runner opens it again for its own job.
    m.s.close(0);
    const int height = GetParam() == 0 ? 640 : 520;
    const host::JobResult result = runner.run(band_test_page({{2, GetParam()}}, width, height, 10, 2));
    const decoders::PrintedJob printed = decoders::decode_rgb_rows(result.stream);
    EXPECT_TRUE(printed.unfinished.empty());
    ASSERT_EQ(drawn.pages.size(), 2u);
    ASSERT_EQ(printed.pages.size(), 2u);
    // Equality alone is not enough here: the count that the comparison returns must also pass
    // 1000.
    for (size_t p = 0; p < 2; ++p)
        EXPECT_GT(expect_printed_equals_drawn(printed.pages[p].to_image(1, 1, width, height), drawn.pages[p], 1, 1,
                                              "copy " + std::to_string(p + 1)),
                  1000);
}
INSTANTIATE_TEST_SUITE_P(Lengths, RgbPrinted, testing::Values(0, 1));

}  // namespace
