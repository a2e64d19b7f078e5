// The block bitmap printer: halftone words (ordered sets, random words from the
// generator), spans in 16-dot words, the block framing, copies and abort, the
// paper and resolution table, and printed pages against drawn ones.
#include <gtest/gtest.h>

#include "band_printer_support.h"

namespace {
const std::string MONO = "mono-blocks";
// The Itanium-mangled name of band_buffer in an unnamed namespace. Renaming that variable in the
// module, or moving it to another scope, changes this string, and the buffer reads here depend on
// it.
const std::string BAND_BUFFER = "_ZN12_GLOBAL__N_111band_bufferE";

// A mono-blocks session that tests can draw into at once. Its helpers address the band buffer by
// row and byte, so one test works at any paper and resolution the options choose.
struct Mono : BandModule {
    explicit Mono(const std::vector<std::pair<uint16_t, uint16_t>>& options = {}) : BandModule(MONO, options) {}
    // A row need not be whole 16-dot words: 600 dots give 75 bytes, so word 37 has only its first
    // byte in the row.
    uint16_t row_bytes() { return uint16_t((info().x_max + 1) / 8); }
    // Bytes of band row `row` (0 = band_top), from byte `from`.
    Bytes row(int row, int from, int count) { return read(BAND_BUFFER, uint32_t(row * row_bytes() + from), count); }
    // Page y grows upwards while buffer rows grow downwards: with band_top 749, row 2 is y 747.
    void span_at_row(int row, int16_t x0, int16_t x1) { s.draw_span(x0, x1, int16_t(info().band_top - row)); }
};

int bits(const Bytes& b) {
    int n = 0;
    for (uint8_t v : b) n += __builtin_popcount(v);
    return n;
}

// From state 0 the generator names bits 9, 2, 11, 4, 5, 7, 9, 12.
TEST(MonoRandomWords, FirstDrawsOfAFreshModule) {
    // The expected bytes hold only for a module just loaded, because the generator starts at state
    // 0 and each draw moves it on.
    Mono m({{4, 1}});
    m.grey(192);  // 3 black dots
    m.span_at_row(0, 0, 15);
    m.span_at_row(0, 16, 31);
    m.grey(224);  // 1 black dot
    m.span_at_row(0, 32, 47);
    m.span_at_row(0, 48, 63);
    // Words lie in the buffer low byte first. Bits 9, 2 and 11 make 0x0A04, stored as 04 0A; bits
    // 4, 5 and 7 make 0x00B0, stored as B0 00. The two single dots, bits 9 and 12, give 00 02 and
    // 00 10.
    EXPECT_EQ(m.row(0, 0, 8), (Bytes{0x04, 0x0A, 0xB0, 0x00, 0x00, 0x02, 0x00, 0x10}));
}

struct LevelCase {
    uint8_t grey;
    int black_dots;
};
class MonoLevels : public testing::TestWithParam<LevelCase> {};
TEST_P(MonoLevels, RandomWordHasTheLevelsBlackDots) {
    Mono m({{4, 1}});
    m.grey(GetParam().grey);
    m.span_at_row(0, 0, 15);
    EXPECT_EQ(bits(m.row(0, 0, 2)), GetParam().black_dots);
}
// The pairs sit on both sides of each step. Greys up to 6 are solid with 16 dots, and 7 drops
// straight to 14, so no grey gives 15. Greys 240 to 254 keep one dot, and only 255 is empty.
INSTANTIATE_TEST_SUITE_P(Boundaries, MonoLevels,
                         testing::Values(LevelCase{0, 16}, LevelCase{6, 16}, LevelCase{7, 14}, LevelCase{15, 14},
                                         LevelCase{16, 14}, LevelCase{32, 13}, LevelCase{239, 1}, LevelCase{240, 1},
                                         LevelCase{254, 1}, LevelCase{255, 0}));

// A span of one black dot per word (grey 240): the words it drew, then a word
// on the next row shows which draw came next.
struct DrawCase {
    const char* name;
    uint8_t grey;
    int16_t x1;
    Bytes words;  // the span's words
    Bytes next;   // the following one-word span's word
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DrawCase. A failure then prints the case's name instead of its raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }
class MonoSpanDraws : public testing::TestWithParam<DrawCase> {};
TEST_P(MonoSpanDraws, OneDrawPerWordAndOneMoreForTheLastWithWordsBetween) {
    const DrawCase& c = GetParam();
    Mono m({{4, 1}});
    m.grey(c.grey);
    m.span_at_row(0, 0, c.x1);
    // Grey 240 asks for one dot, so this word exposes exactly one draw and thus how far the first
    // span moved the generator.
    m.grey(240);
    m.span_at_row(1, 0, 15);
    EXPECT_EQ(m.row(0, 0, int(c.words.size())), c.words);
    EXPECT_EQ(m.row(1, 0, 2), c.next);
}
// Single dots from state 0 fall on bits 9, 2, 11, 4 and 5, stored as 00 02, 04 00, 00 08, 10 00
// and 20 00. Two words both show bit 9, leaving bit 2 for the next row; three words use 9, 2 and
// 11, leaving bit 4. Solid black and white leave the generator at its start.
INSTANTIATE_TEST_SUITE_P(
    Spans, MonoSpanDraws,
    testing::Values(DrawCase{"one_word", 240, 15, {0x00, 0x02}, {0x04, 0x00}},
                    DrawCase{"two_words_share_the_draw", 240, 31, {0x00, 0x02, 0x00, 0x02}, {0x04, 0x00}},
                    DrawCase{"three_words", 240, 47, {0x00, 0x02, 0x04, 0x00, 0x00, 0x08}, {0x10, 0x00}},
                    DrawCase{"four_words", 240, 63, {0x00, 0x02, 0x04, 0x00, 0x00, 0x08, 0x10, 0x00}, {0x20, 0x00}},
                    DrawCase{"black_draws_nothing", 0, 47, Bytes(6, 0xFF), {0x00, 0x02}},
                    DrawCase{"white_draws_nothing", 255, 47, Bytes(6, 0x00), {0x00, 0x02}}),
    [](const auto& i) { return std::string(i.param.name); });

// Ordered words: set 1 is the 4-row pattern doubled, set 2 its own table; a
// module that once opened at resolution 2 keeps set 2.
struct OrderedCase {
    const char* name;
    // Must hold at least one entry, since the first one is used to construct the module.
    std::vector<uint16_t> resolutions;  // opened in turn; the span goes into the last job
    uint8_t grey;
    int16_t y;
    Bytes word;
};
void PrintTo(const OrderedCase& c, std::ostream* os) { *os << c.name; }
class MonoOrdered : public testing::TestWithParam<OrderedCase> {};
TEST_P(MonoOrdered, WordOfTheCurrentSet) {
    const OrderedCase& c = GetParam();
    Mono m({{2, c.resolutions[0]}});
    // Each further resolution is set between a close and an open of the same loaded module, so
    // state that outlives a job, such as the chosen set, carries over. A new Mono per resolution
    // would lose it.
    for (size_t i = 1; i < c.resolutions.size(); ++i) {
        m.s.close(0);
        m.s.set_option(2, c.resolutions[i]);
        m.open();
    }
    m.grey(c.grey);
    m.s.draw_span(0, 15, c.y);
    // The third byte must stay 0, which shows that a span over dots 0 to 15 stores one word and no
    // more.
    EXPECT_EQ(m.row(m.info().band_top - c.y, 0, 3), c.word + Bytes{0});
}
// The row in a name follows the page's y, not the band row: 747 mod 4 is 3, although y 747 is band
// row 2. The level is the grey divided by 16, so 96 is level 6. The case that goes from resolution
// 2 to 0 uses the same grey and y as the first one, so FF FF instead of 77 77 can come only from
// the kept set.
INSTANTIATE_TEST_SUITE_P(
    Sets, MonoOrdered,
    testing::Values(OrderedCase{"set1_level1_row3", {0}, 16, 747, {0x77, 0x77}},
                    OrderedCase{"set1_level8_row1", {1}, 128, 1497, {0x55, 0x55}},
                    OrderedCase{"set2_at_resolution_2", {2}, 16, 2996, {0xCF, 0xFF}},
                    OrderedCase{"set2_level6_row2", {2}, 96, 2994, {0x33, 0x33}},
                    OrderedCase{"set2_stays_after_resolution_2", {2, 0}, 16, 747, {0xFF, 0xFF}},
                    OrderedCase{"grey7_is_black", {0}, 7, 749, {0xFF, 0xFF}},
                    OrderedCase{"grey248_is_white", {0}, 248, 749, {0x00, 0x00}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MonoSpans, StoreOnlyTheirOwnDotsAndStayInTheRow) {
    Mono m;  // resolution 0, paper 0: 75-byte rows
    m.grey(0);
    m.span_at_row(0, 3, 9);      // inside one word
    m.span_at_row(1, 0, 15);     // exactly one word
    m.span_at_row(2, 592, 599);  // the last word covers only the row's last byte
    m.s.set_clip(-50, -50, 5000, 5000);
    m.span_at_row(4, -50, 5000);  // clip window beyond the page: cut at the row's end
    EXPECT_EQ(m.row(0, 0, 3), (Bytes{0x1F, 0xC0, 0x00}));
    EXPECT_EQ(m.row(1, 0, 3), (Bytes{0xFF, 0xFF, 0x00}));
    // Reads bytes 73 to 75 of a 75-byte row. The last is already the first byte of row 3, where
    // the second half of the span's word would land if it were stored.
    EXPECT_EQ(m.row(2, 73, 3), (Bytes{0x00, 0xFF, 0x00}));
    EXPECT_EQ(m.row(4, 0, 75), Bytes(75, 0xFF));
    EXPECT_EQ(m.row(5, 0, 1), Bytes{0x00});
    m.grey(255);  // opaque: white clears
    m.span_at_row(1, 4, 11);
    // Dots 4 to 11 are cleared in a row that was solid, leaving the first four and the last four
    // dots of the word.
    EXPECT_EQ(m.row(1, 0, 2), (Bytes{0xF0, 0x0F}));
}

TEST(MonoSpans, DropOutsideTheBandAndTheClipWindowsXRange) {
    Mono m;
    m.grey(0);
    m.s.set_clip(100, 740, 200, 745);
    m.s.draw_span(0, 99, 749);     // left of the window
    m.s.draw_span(201, 300, 749);  // right of it
    m.s.draw_span(100, 200, 700);  // below the band
    m.s.draw_span(150, 160, 749);  // above the window's y range: y is not clipped
    const Bytes row = m.row(0, 0, 75);
    // Counting over the whole row also catches dots left by the two spans beside the window,
    // wherever they might fall.
    EXPECT_EQ(bits(row), 11);
    EXPECT_EQ(Bytes(row.begin() + 18, row.begin() + 21), (Bytes{0x03, 0xFF, 0x80}));  // dots 150..160
}

const Bytes OPEN = text("\x1b@") + Bytes{0x1B, 'o', 0} + Bytes{0x1B, '}', 0} + Bytes{0x1B, 'q', 0, 1};
const Bytes PAPER_0 = {0x1B, 0x28, 0x00, 0x4B, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes SETUP_4 = {0x1B, '$', 0, 0};

TEST(MonoFraming, ResolutionOnePaperZeroPageWithThreeCopies) {
    Mono m({{2, 1}});
    // The constructor has already opened the module. Closing and clearing the channel first makes
    // the recorded stream start with the second open's own bytes.
    m.s.close(0);
    m.s.channel().clear();
    m.open();
    m.copies(3);
    Bytes page;
    std::vector<uint16_t> results;
    // end_band returns 0 once the page is complete. The size check below ends the test if that
    // never happens.
    for (;;) {
        m.s.begin_band();
        const uint16_t r = m.s.end_band();
        results.push_back(r);
        if (r == 0) break;
        ASSERT_LT(results.size(), 100u);
    }
    const Bytes stream = m.s.channel().take_stream();
    Bytes expected = OPEN + PAPER_0 + SETUP_4 + Bytes{0x1B, 'm', 3};
    // A block at resolution 1 is 1200 dots (B0 04) by 50 rows (32 00), so 150 bytes times 50 rows
    // is 7500. It takes two 25-row bands, hence 60 end_band results for 30 blocks.
    for (uint8_t n = 0; n < 30; ++n)
        expected = expected + Bytes{0x1B, 'v', 0x00, n} + Bytes{0x1B, 'v', 0x01, n, 0xB0, 0x04, 0x32, 0x00} +
                   Bytes(7500, 0) + Bytes{0x1B, 'v', 0x0E, n, 0x02, 0x02};
    expected.push_back(0x0C);
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(results.size(), 60u);
    EXPECT_EQ(m.sent_by([&] { m.s.close(0); }), Bytes{}) << "a normal close sends nothing";
}

TEST(MonoFraming, CopiesZeroAsksForOneCopy) {
    Mono m;
    m.copies(0);
    EXPECT_EQ(m.sent_by([&] { m.s.begin_band(); }), (Bytes{0x1B, 'm', 1}));
    EXPECT_EQ(m.sent_by([&] { m.s.begin_band(); }), Bytes{}) << "once per page";
}

TEST(MonoFraming, SpeedWordAfreshAtEveryOpen) {
    // The third argument leaves the module unopened, so the explicit open below is the first one
    // logged.
    BandModule m(MONO, {{1, 4}}, false);
    m.open();
    // The channel's log keeps the calls of earlier jobs too, so the last open found is the one
    // that counts.
    auto last_open_word = [&] {
        uint16_t word = 0;
        for (const emu::ChannelCall& c : m.s.channel().calls())
            if (c.kind == emu::ChannelCall::open) word = c.params[1];
        return word;
    };
    EXPECT_EQ(last_open_word(), 0x0600 | 192);
    m.s.close(0);
    m.s.set_option(1, 0);
    m.s.set_option(1, 6);  // no such speed: kept
    m.open();
    // 192 must be gone: bits left over from the first open would make the low byte 204 instead of
    // 12. The refused 6 leaves the 0 set just before it in force.
    EXPECT_EQ(last_open_word(), 0x0600 | 12);
}

struct AbortCase {
    const char* name;
    uint16_t resolution;
    int bands;         // bands ended before the abort
    bool begin_again;  // a begin_band after them
    Bytes expected;
};
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
class MonoAbort : public testing::TestWithParam<AbortCase> {};
// close(1) is the abort. A block whose header is already sent must still receive all its bytes,
// otherwise the printer would take the reset that follows as picture data.
TEST_P(MonoAbort, PadsAnOpenBlockAndEjectsAPageInProgress) {
    const AbortCase& c = GetParam();
    Mono m({{2, c.resolution}});
    for (int i = 0; i < c.bands; ++i) {
        m.s.begin_band();
        m.s.end_band();
    }
    if (c.begin_again) m.s.begin_band();
    EXPECT_EQ(m.sent_by([&] { m.s.close(1); }), c.expected);
    // The next job frames from block 0 and sends its copies again.
    m.open();
    const Bytes first = m.sent_by([&] {
        m.s.begin_band();
        m.s.end_band();
    });
    // Seven bytes suffice: the copies command shows that the once-per-page state was reset, and
    // the block number 0 after it shows that counting restarted.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 7), (Bytes{0x1B, 'm', 1, 0x1B, 'v', 0, 0}));
}
// The padding is the bands still missing from the block. At resolution 1 one of two is missing, 25
// rows of 150 bytes; at resolution 2 three of four, 25 rows of 300 bytes each, including the band
// begun but not ended. At resolution 0 a block is a single band, so nothing is open between bands.
// The form feed appears only when a page has started and is not complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonoAbort,
    testing::Values(AbortCase{"after_the_first_of_two_bands", 1, 1, false, Bytes(25 * 150, 0) + text("\x1b@\x0c")},
                    AbortCase{"after_the_first_of_four_bands", 2, 1, true, Bytes(3 * 25 * 300, 0) + text("\x1b@\x0c")},
                    AbortCase{"between_blocks", 0, 2, true, text("\x1b@\x0c")},
                    AbortCase{"before_any_page", 0, 0, false, text("\x1b@")},
                    AbortCase{"after_a_whole_page", 0, 30, false, text("\x1b@")}),
    [](const auto& i) { return std::string(i.param.name); });

struct GeometryCase {
    uint16_t paper, resolution;
    int16_t x_max, y_max;
    int blocks;
    uint8_t tone_steps, resolution_scale, scale;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << "paper " << c.paper << " resolution " << c.resolution; }
class MonoGeometry : public testing::TestWithParam<GeometryCase> {};
TEST_P(MonoGeometry, PageAndBlocksOfPaperAndResolution) {
    const GeometryCase& c = GetParam();
    // Later settings of the same option would normally win, so the trailing 3s show that a refused
    // value leaves the earlier one standing.
    Mono m({{3, c.paper}, {2, c.resolution}, {2, 3}, {3, 3}});  // the 3s are ignored
    const DriverInfo info = m.info();
    EXPECT_EQ(info.x_max, c.x_max);
    EXPECT_EQ(info.y_max, c.y_max);
    EXPECT_EQ(info.band_bottom, c.y_max - 24);
    EXPECT_EQ(info.tone_steps, c.tone_steps);
    EXPECT_EQ(info.resolution_scale, c.resolution_scale);
    EXPECT_EQ(info.row_format, 1);
    EXPECT_EQ(info.work_area_size, 2400);
    m.s.channel().clear();
    int bands = 0;
    // r starts at 1 only to enter the loop. The largest case, 3900 rows, needs 156 bands, which
    // the limit of 200 must leave room for.
    for (uint16_t r = 1; r != 0; ++bands) {
        m.s.begin_band();
        r = m.s.end_band();
        ASSERT_LT(bands, 200);
    }
    const Bytes stream = m.s.channel().take_stream();
    // A block covers 100 rows at the finest resolution whatever the scale: scale 4 needs one band
    // of 25 rows, scale 2 two and scale 1 four.
    const int bands_per_block = 4 / c.scale;
    const int w = c.x_max + 1, h = 25 * bands_per_block;
    ASSERT_GT(stream.size(), 15u);
    // The first three bytes are the copies command, so the block headers start at byte 3. Width
    // and height follow low byte first.
    EXPECT_EQ(Bytes(stream.begin() + 3, stream.begin() + 15),
              (Bytes{0x1B, 'v', 0, 0, 0x1B, 'v', 1, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)}));
    const decoders::PrintedJob printed = decoders::decode_mono_blocks(stream);
    EXPECT_EQ(printed.pages.size(), 1u) << "every block printed at a scale that makes 100 rows";
    EXPECT_EQ(bands, c.blocks * bands_per_block);
    EXPECT_EQ((c.y_max + 1) / 25, bands) << "whole bands";
}
INSTANTIATE_TEST_SUITE_P(
    Papers, MonoGeometry,
    testing::Values(GeometryCase{0, 0, 599, 749, 30, 16, 5, 4}, GeometryCase{0, 1, 1199, 1499, 30, 32, 10, 2},
                    GeometryCase{0, 2, 2399, 2999, 30, 64, 20, 1}, GeometryCase{1, 0, 599, 974, 39, 16, 5, 4},
                    GeometryCase{1, 1, 1199, 1949, 39, 32, 10, 2}, GeometryCase{1, 2, 2399, 3899, 39, 64, 20, 1},
                    GeometryCase{2, 0, 559, 824, 33, 16, 5, 4}, GeometryCase{2, 1, 1119, 1649, 33, 32, 10, 2},
                    GeometryCase{2, 2, 2239, 3299, 33, 64, 20, 1}));


struct PrintCase {
    uint16_t paper, resolution, dither;
};
class MonoPrinted : public testing::TestWithParam<PrintCase> {};
TEST_P(MonoPrinted, EveryCopyIsTheDrawnPage) {
    const PrintCase& c = GetParam();
    Mono m({{3, c.paper}, {2, c.resolution}, {4, c.dither}});
    const DriverInfo info = m.info();
    const int width = info.x_max + 1, row_bytes = width / 8;
    DrawnCapture drawn;
    host::JobRunner runner(m.s);
    // The hook copies each band out of the module's buffer while it is drawn, giving a reference
    // page that does not pass through the block framing or the decoder.
    runner.on_band_drawn([&] {
        drawn.band(m, width, [&](DrawnPage& page, const DriverInfo& band) {
            const Bytes b = m.read(BAND_BUFFER, 0, size_t(25 * row_bytes));
            for (int r = 0; r < 25; ++r)
                for (int x = 0; x < width; ++x)
                    if (b[size_t(r * row_bytes + x / 8)] & (0x80 >> (x % 8)))
                        page.at(x, band.y_max - (band.band_top - r)) = decoders::INK_K;
        });
    });
    // Ends the job the constructor opened, so that the runner can open its own with the same
    // options.
    m.s.close(0);
    const host::JobResult result = runner.run(band_test_page({}, width, info.y_max + 1, 25, 2));
    const decoders::PrintedJob printed = decoders::decode_mono_blocks(result.stream);
    ASSERT_EQ(drawn.pages.size(), 1u) << "the printer makes the copies";
    ASSERT_EQ(printed.pages.size(), 2u);
    // Resolutions 0, 1 and 2 give 150, 300 and 600.
    const int dpi = 600 / (4 >> c.resolution);
    for (const decoders::PrintedPage& page : printed.pages)
        EXPECT_GT(expect_printed_equals_drawn(page.to_image(dpi, dpi), drawn.pages[0], 1, 1, "page"), 1000);
}
// Every paper meets every resolution once, with the dither alternating between the nine cases.
INSTANTIATE_TEST_SUITE_P(Options, MonoPrinted,
                         testing::Values(PrintCase{0, 0, 0}, PrintCase{0, 1, 1}, PrintCase{0, 2, 0}, PrintCase{1, 0, 1},
                                         PrintCase{1, 1, 0}, PrintCase{1, 2, 1}, PrintCase{2, 0, 0}, PrintCase{2, 1, 1},
                                         PrintCase{2, 2, 0}),
                         [](const auto& i) {
                             return "paper" + std::to_string(i.param.paper) + "_resolution" +
                                    std::to_string(i.param.resolution) + "_dither" + std::to_string(i.param.dither);
                         });

TEST(MonoMemory, ClipBeyondThePageAndRowsBeyondTheBandStayInTheBuffer) {
    Mono m;
    // The memory the drawing may change. 25 rows of 300 bytes is the band at the highest
    // resolution, more than this job's 75-byte rows fill.
    const std::vector<std::pair<std::string, uint32_t>> buffers = {{BAND_BUFFER, 25 * 300},
                                                                   {"_ZN12_GLOBAL__N_111image_stateE", 12}};
    m.grey(0);
    m.s.begin_band();
    m.s.set_clip(-3000, -3000, 32000, 32000);
    // Taken after begin_band and set_clip, so that whatever state those calls store is not counted
    // as a stray write.
    const Bytes before = m.outside(buffers);
    m.s.draw_span(-3000, 32000, 749);
    m.s.fill_rect(-3000, -3000, 32000, 32000);
    // The first image overhangs the page on both sides and the second on the right. Both have 40
    // rows for a 25-row band, so they also run past its end.
    m.s.begin_image({-8, 749, 700, 40, 700, 40});
    for (int r = 0; r < 40; ++r) m.s.image_row(Bytes(88, 0x00));
    m.s.begin_image({560, 749, 400, 40, 400, 40});
    for (int r = 0; r < 40; ++r) m.s.image_row(Bytes(50, 0x00));
    // Its 80 rows run from y 800 down to 721, so they cross the whole band, 749 to 725.
    m.s.begin_image({16, 800, 16, 80, 16, 80});  // starts above the band
    for (int r = 0; r < 80; ++r) m.s.image_row(Bytes(2, 0x00));
    const Bytes after = m.outside(buffers);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) ADD_FAILURE() << "module byte " << std::hex << i << " changed";
    // The comparison above skips the entire 7500-byte buffer, so a row too many inside it would go
    // unseen. Byte 1875 is the first one after this job's 25 rows.
    EXPECT_EQ(m.read(BAND_BUFFER, 25 * 75, 1), Bytes{0}) << "nothing past the band's 25 rows";
}

}  // namespace

namespace {
// Random words as their rule makes them, bit by bit: a draw adds 0x9248 and
// rotates the state right by 3, names bit state & 15, and is repeated when that
// bit is already as wanted; and spans storing them as the span rule says, over a
// band of the test's own.
struct RandomRule {
    uint16_t state = 0;  // at load
    // Returns a word with k dots set, by the shorter way: up to 8 dots are set in an empty word,
    // more are reached by clearing a full one. For k = 13 three bits are cleared. The solid levels
    // return before the loop and leave the state untouched.
    uint16_t word(int k) {
        if (k == 0) return 0;
        if (k >= 15) return 0xFFFF;
        const bool setting = k <= 8;
        uint16_t w = setting ? 0 : 0xFFFF;
        for (int left = setting ? k : 16 - k; left > 0;) {
            state = uint16_t(state + 0x9248);
            state = uint16_t((state >> 3) | (state << 13));
            const uint16_t bit = uint16_t(1u << (state & 15));
            // A repeated bit does not count towards the level, but the state has already moved on,
            // so later words depend on these repeats too.
            if (((w & bit) != 0) == setting) continue;
            w ^= bit;
            --left;
        }
        return w;
    }
    // Here 15 means solid. The plain 15 - (v >> 4) would make greys 7 to 15 solid and 240 to 254
    // white, so both ranges have their own value.
    static int black_dots(int v) { return v <= 6 ? 15 : v <= 15 ? 14 : v <= 239 ? 15 - (v >> 4) : v <= 254 ? 1 : 0; }
    Bytes band;
    int row_bytes;
    // Pattern and mask are both in buffer order, low byte first. Only bits under the mask change,
    // and white bits there clear dots.
    void store(int row, int w, uint16_t pattern, uint16_t mask) {
        for (int b = 0; b < 2; ++b) {
            const int at = 2 * w + b;
            const uint8_t m = uint8_t(mask >> (8 * b)), p = uint8_t(pattern >> (8 * b));
            // Without the bound, the second half of word 37 in a 75-byte row would land in the
            // next row.
            if (at < row_bytes) band[size_t(row * row_bytes + at)] = uint8_t((band[size_t(row * row_bytes + at)] & ~m) | (p & m));
        }
    }
    // Needs xl <= xr, both inside the row.
    void span(int row, int xl, int xr, uint8_t grey) {
        const int k = black_dots(grey), first = xl >> 4, last = xr >> 4;
        // For dots 3 to 9 the masks are 0x1FFF and 0xFFC0, together 0x1FC0. When xr ends a word
        // the shift is 16, which is well defined because the constant is a 32-bit int, and the
        // mask becomes 0xFFFF.
        const uint16_t first_mask = uint16_t(0xFFFF >> (xl & 15)), last_mask = uint16_t(~(0xFFFF >> ((xr & 15) + 1)));
        // Bit 7 of the first byte is the word's first dot: masks in buffer order.
        auto order = [](uint16_t m) { return uint16_t((m >> 8) | (m << 8)); };
        uint16_t pattern = word(k);
        if (first == last) return store(row, first, pattern, order(first_mask & last_mask));
        store(row, first, pattern, order(first_mask));
        for (int w = first + 1; w < last; ++w) store(row, w, pattern = word(k), 0xFFFF);
        // With exactly two words the last reuses the first one's pattern; with any between, it
        // gets a draw of its own.
        if (last - first > 1) pattern = word(k);
        store(row, last, pattern, order(last_mask));
    }
};

TEST(MonoRandomWords, SpansAsTheRuleDrawsThem) {
    for (uint16_t resolution : {0, 2}) {  // rows of 75 bytes (half a word at the end) and of 300
        SCOPED_TRACE("resolution " + std::to_string(resolution));
        Mono m({{2, resolution}, {4, 1}});
        // The model and the module both start from state 0 and must draw in step. One draw too
        // many or too few shifts the random words that follow.
        RandomRule rule;
        rule.row_bytes = m.row_bytes();
        rule.band.assign(size_t(25 * rule.row_bytes), 0);
        const int x_last = m.info().x_max;
        uint32_t seed = 3 + resolution;
        // A fixed seed makes a failure repeatable. After the shift the value has 24 bits, so the
        // cast stays non-negative and the result lies in 0 to range - 1.
        auto next = [&seed](int range) { return int((seed = seed * 1103515245u + 12345u) >> 8) % range; };
        for (int k = 0; k < 400; ++k) {
            // Every level, short spans inside a word or two and long ones to the
            // row's ends.
            const uint8_t grey = uint8_t(k < 256 ? k : next(256));
            const int xl = next(4) == 0 ? 0 : next(x_last + 1);
            // The minimum keeps the span inside the row, and xr is never below xl, as the model's
            // span requires.
            const int xr = next(4) == 0 ? x_last : std::min(x_last, xl + (next(3) == 0 ? next(x_last + 1) : next(40)));
            const int row = next(25);
            m.grey(grey);
            m.span_at_row(row, int16_t(xl), int16_t(xr));
            rule.span(row, xl, xr, grey);
        }
        EXPECT_EQ(m.read(BAND_BUFFER, 0, rule.band.size()), rule.band);
        // At resolution 2 the band fills the buffer's 7500 bytes, so only the smaller band leaves
        // buffer bytes behind it to look at.
        if (resolution == 0) EXPECT_EQ(m.read(BAND_BUFFER, uint32_t(rule.band.size()), 2), Bytes(2, 0));  // nothing past the band
    }
}
}  // namespace
