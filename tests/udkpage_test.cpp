// The star-command page printers: options and page geometry, the set-up and
// window of every page, band text, copies and every abort case, printed pages
// against the drawn band, and the band buffer's bounds.
#include <random>

#include "band_printer_support.h"

namespace {

// Drives the udkpage and udkpage75 modules band by band and checks the bytes they send, either
// against literal text or by decoding them back into pixels. Udk::band runs one round of
// begin_band, drawing and end_band; a result of 1 means another band is due, 0 that the last copy
// is finished. The six-bit tests push known bytes through encode, while the printed-page tests
// copy the band buffer with read_udk_band and compare it with the decoded stream. Bands run from
// the top of the page down, and set-up text goes with a page's first band, the form feed with its
// last.
struct Udk : BandModule {
    using BandModule::BandModule;
    // One band as the host draws it: begin_band, the drawing, end_band's result.
    uint16_t band(const std::function<void()>& draw = [] {}) {
        EXPECT_EQ(s.begin_band(), 0);
        draw();
        return s.end_band();
    }
};

const Bytes SETUP = text("=UDK=*\r\n*+X\r\n=UDK=*\r\n*+0Titan10iso-P\r\n*0\r\n");
const Bytes PAGE_END = text("\r\n\x0c");
const Bytes BLANK_600 = text("1500?");  // a blank band of 15 x 75 bytes

// One row of expectations: the options set before opening, the values info() must then publish,
// and the window command that follows SETUP in the first band.
struct Geometry {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> options;
    int x_max, y_max, scale, tone_steps, capability;
    std::string window;
};
// In udkpage option 2 picks the resolution and option 3 the longer page, in either order; a value
// outside the known ones leaves the earlier choice standing, as 2=3 does after 2=1. In udkpage75
// option 2 set to 1 gives the longer page, and neither 2=2 nor 3=1 changes that.
const Geometry GEOMETRIES[] = {
    {"udkpage", {}, 599, 749, 5, 16, 0, "*gw4;75,3150,600,750\r\n"},
    {"udkpage", {{2, 1}}, 1199, 1499, 10, 32, 0, "*gw2;75,3150,1200,1500\r\n"},
    {"udkpage", {{2, 2}}, 2399, 2999, 20, 64, 0, "*gw1;75,3150,2400,3000\r\n"},
    {"udkpage", {{3, 1}}, 599, 974, 5, 16, 0, "*gw4;75,4050,600,975\r\n"},
    {"udkpage", {{2, 1}, {3, 1}}, 1199, 1949, 10, 32, 0, "*gw2;75,4050,1200,1950\r\n"},
    {"udkpage", {{3, 1}, {2, 2}}, 2399, 3899, 20, 64, 0, "*gw1;75,4050,2400,3900\r\n"},
    {"udkpage", {{2, 1}, {2, 3}, {3, 2}}, 1199, 1499, 10, 32, 0, "*gw2;75,3150,1200,1500\r\n"},  // 3, 2 ignored
    {"udkpage75", {}, 599, 749, 5, 16, 1, "*zc*gw4;0,3150,600,750\r\n"},
    {"udkpage75", {{2, 1}}, 599, 974, 5, 16, 1, "*zc*gw4;0,4050,600,975\r\n"},
    {"udkpage75", {{2, 1}, {2, 2}, {3, 1}}, 599, 974, 5, 16, 1, "*zc*gw4;0,4050,600,975\r\n"},
};

TEST(UdkPage, GeometrySetUpAndWindowPerOption) {
    for (const Geometry& g : GEOMETRIES) {
        SCOPED_TRACE(std::string(g.name) + " " + g.window);
        // The false leaves the module unopened, so that the open itself can run inside sent_by and
        // be shown to send nothing.
        Udk m(g.name, g.options, false);
        EXPECT_EQ(m.sent_by([&] { m.open(); }), Bytes{}) << "nothing is sent at open";
        const DriverInfo info = m.info();
        EXPECT_EQ(info.x_max, g.x_max);
        EXPECT_EQ(info.y_max, g.y_max);
        EXPECT_EQ(info.band_top, g.y_max);
        EXPECT_EQ(info.band_bottom, g.y_max - 14);
        EXPECT_EQ(info.resolution_scale, g.scale);
        EXPECT_EQ(info.tone_steps, g.tone_steps);
        EXPECT_EQ(info.capabilities_b[1], g.capability);
        EXPECT_EQ(info.colour_model, 2);
        EXPECT_EQ(info.row_format, 1);
        EXPECT_EQ(info.line_width, 1);
        EXPECT_EQ(info.work_area_size, 2400);
        EXPECT_EQ(m.s.channel().calls().front().params[1], 0x0600 | 12) << "the speed word";
        // The first band sends the set-up and window, later bands only their text.
        const int row_bytes = (g.x_max + 1) / 8, bands = (g.y_max + 1) / 15;
        // Three band bytes make four six-bit characters, and a blank band is a single run of "?".
        // At 600 dots a row is 75 bytes, so the band's 1125 bytes become 1500 characters, written
        // "1500?".
        const Bytes blank = text(std::to_string(15 * row_bytes * 4 / 3)) + Bytes{'?'};
        EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.band(), 1); }), SETUP + text(g.window) + blank);
        // The first and last bands are checked apart, so this loop covers the bands - 2 between
        // them: 48 of 50 on a 750-row page, 63 of 65 on a 975-row one.
        for (int b = 1; b < bands - 1; ++b) EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.band(), 1); }), blank);
        EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.band(), 0) << "one copy"; }), blank + PAGE_END);
        // After the last band the published band is the top one again, ready for another page
        // without a new open.
        EXPECT_EQ(m.info().band_top, g.y_max);
        EXPECT_EQ(m.info().band_bottom, g.y_max - 14);
    }
}

TEST(UdkPage, SpeedWordAtEveryOpen) {
    Udk m("udkpage", {{1, 3}});
    EXPECT_EQ(m.s.channel().calls().front().params[1], 0x0600 | 96);
    m.s.close(0);
    m.s.set_option(1, 0);
    m.s.set_option(1, 6);  // not a speed: ignored
    // Drops the calls logged by the first open, so that front() below is the speed word of the
    // second one.
    m.s.channel().clear();
    m.open();
    // The word must be built afresh at each open. Had the new speed been merged into the old word,
    // 0x0660 would have become 0x066C instead of 0x060C.
    EXPECT_EQ(m.s.channel().calls().front().params[1], 0x0600 | 12) << "not 96 | 12";
}

TEST(UdkPage, CopiesRenderThePageAgain) {
    struct Case {
        uint8_t copies;
        // With two copies the first page end returns 1, which asks the host to draw the whole page
        // again; the second returns 0. A count of 0 prints once, like 1.
        std::vector<uint16_t> page_ends;  // end_band results at each page end
    } cases[] = {{2, {1, 0}}, {1, {0}}, {0, {0}}};
    for (const Case& c : cases) {
        Udk m("udkpage", {});
        m.copies(c.copies);
        for (uint16_t want : c.page_ends) {
            // A default page has 750 / 15 = 50 bands, so 49 must ask for more before the one that
            // ends the page.
            for (int b = 0; b < 49; ++b) EXPECT_EQ(m.band(), 1);
            const Bytes sent = m.sent_by([&] { EXPECT_EQ(m.band(), want) << "copies " << int(c.copies); });
            // PAGE_END is three bytes long, and the band's own text comes before it.
            EXPECT_EQ(Bytes(sent.end() - 3, sent.end()), PAGE_END);
        }
    }
}

// An abort in mid-page sends the bands still owed as blanks and then a form feed, so the page has
// its full height. With 2 of 50 bands sent, 48 blanks follow. udkpage75 also sends its closing
// "*+X" whether or not a page was in progress.
TEST(UdkPage, AbortFinishesOnlyAPageInProgress) {
    struct Case {
        const char* name;
        int bands_done;  // before the abort; -1: a whole page, then the abort
        Bytes sent;
    } cases[] = {
        {"udkpage", 2, times(48, BLANK_600) + text("\x0c")},
        {"udkpage", 0, Bytes{}},  // no page begun
        {"udkpage", -1, Bytes{}},
        {"udkpage75", 2, times(48, BLANK_600) + text("\x0c*+X\r\n")},
        {"udkpage75", -1, text("*+X\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.bands_done) + " bands");
        Udk m(c.name, {});
        const int bands = c.bands_done < 0 ? 50 : c.bands_done;
        for (int b = 0; b < bands; ++b) m.band();
        // A band that was begun but not ended has sent nothing, so it still counts among the 48
        // blanks.
        if (c.bands_done == 2) EXPECT_EQ(m.s.begin_band(), 0);  // the third band is begun, then abandoned
        EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.s.close(1), 0); }), c.sent);
    }
    Udk m("udkpage75", {});
    EXPECT_EQ(m.sent_by([&] { m.s.close(0); }), text("*+X\r\n")) << "a normal close";
    Udk plain("udkpage", {});
    plain.band();
    EXPECT_EQ(plain.sent_by([&] { plain.s.close(0); }), Bytes{}) << "a normal close mid-page sends nothing";
}

// The band text of given bytes, through the module's encoder.
Bytes encode(Udk& m, const Bytes& band_bytes, int16_t top) {
    // Draw the bytes into the top band as a one-bit image (1 = light, so inverted).
    const int row_bytes = (m.info().x_max + 1) / 8;
    // The capture holds all that the round sends: for a page's first band the set-up and window
    // precede the text, and for its last the page end follows.
    Bytes sent;
    sent = m.sent_by([&] {
        m.band([&] {
            // The image starts at the row given by top, so the caller must pass the top of the
            // band that is current; with another row the bytes would land elsewhere or be clipped.
            m.s.begin_image({0, top, int16_t(row_bytes * 8)});
            for (int r = 0; r < 15; ++r) {
                Bytes row(band_bytes.begin() + r * row_bytes, band_bytes.begin() + (r + 1) * row_bytes);
                for (uint8_t& b : row) b = uint8_t(~b);
                m.s.image_row(row);
            }
        });
    });
    return sent;
}

// The band is read as one bit stream, cut into six-bit values, and each value is sent as the
// character 63 higher, from "?" for 0 to "~" for 63. 12 34 56 gives 4, 35, 17, 22, hence "CbPU". A
// run of two or more is written as its length and the character, a single one without a count.
TEST(UdkSixBit, BandBytesToCharacters) {
    Udk m("udkpage", {});
    const int16_t top = m.info().y_max;
    // Pads with zero bytes to the 15 x 75 of a default band, so each expected text ends in a long
    // run of "?" unless the band is all black.
    auto band_of = [](const Bytes& start, size_t n = 1125) {
        Bytes b = start;
        b.resize(n, 0);
        return b;
    };
    const Bytes setup = SETUP + text("*gw4;75,3150,600,750\r\n");
    struct Case {
        const char* what;
        Bytes band;
        std::string text;  // the band's characters
    } cases[] = {
        {"12 34 56", band_of({0x12, 0x34, 0x56}), "CbPU1496?"},
        {"00 00 02", band_of({0x00, 0x00, 0x02}), "3?A1496?"},
        {"80 00 00", band_of({0x80, 0x00, 0x00}), "_1499?"},
        {"FF FF FF 00 00 00", band_of({0xFF, 0xFF, 0xFF}), "4~1496?"},
        {"a run of two", band_of({0x00, 0x00, 0x00, 0xFF, 0xF0, 0x00}), "4?2~1494?"},
        {"blank", Bytes(1125, 0), "1500?"},
        {"all black", Bytes(1125, 0xFF), "1500~"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The cases are successive bands of one page, so each is drawn 15 rows lower than the one
        // before, and the first alone carries the set-up.
        const Bytes sent = encode(m, c.band, int16_t(top - 15 * int(i)));
        EXPECT_EQ(sent, (i == 0 ? setup : Bytes{}) + text(c.text)) << c.what;
    }
}

// The printer reads back what the module wrote: every band of a page, random,
// structured and worst-case, decodes to the band's own bytes.
TEST(UdkSixBit, DecodedBandsAreTheBands) {
    // The fixed seed makes the same bands on every run, so a failure can be repeated.
    std::mt19937 random(12);
    Udk m("udkpage", {{2, 2}});  // 4500-byte bands: the worst case is 6000 characters
    std::vector<Bytes> bands;
    // 200 bands of 15 rows fill the 3000-row page exactly, which is why the decoder must find one
    // finished page.
    for (int b = 0; b < 200; ++b) {
        Bytes band(4500);
        const int kind = b % 4;
        for (size_t i = 0; i < band.size(); ++i) {
            // The kinds are: 0, pure noise; 1, rows alternately blank and black with about one
            // byte in eight random; 2, no two equal neighbouring characters, so no run shortens
            // the text; 3, two long runs. In kind 3 the change comes at byte 750, halfway through
            // the third 300-byte row, so runs have to carry on across row ends.
            if (kind == 0) band[i] = uint8_t(random());
            else if (kind == 1) band[i] = uint8_t(random() % 8 == 0 ? random() : (i / 300) % 2 ? 0xFF : 0);
            else if (kind == 2) band[i] = uint8_t(i % 3 == 0 ? 0x00 : i % 3 == 1 ? 0x10 : 0x01);  // "?" and "@" alternate
            else band[i] = uint8_t(i < 750 ? 0 : 0xFF);  // one run of 1000, then one of 5000
        }
        bands.push_back(band);
    }
    Bytes stream;
    for (size_t b = 0; b < bands.size(); ++b)
        stream = stream + encode(m, bands[b], int16_t(m.info().y_max - 15 * int(b)));
    const decoders::PrintedJob printed = decoders::decode_star_commands(stream);
    ASSERT_EQ(printed.pages.size(), 1u);
    const decoders::PageImage page = printed.pages[0].to_image(1, 1, 2400, 3000);
    for (size_t b = 0; b < bands.size(); ++b)
        for (int i = 0; i < 4500; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                const int x = (i % 300) * 8 + bit, y = int(b) * 15 + i / 300;
                ASSERT_EQ(page.at(x, y) != 0, (bands[b][size_t(i)] & (0x80 >> bit)) != 0) << "band " << b << " byte " << i;
            }
    // The page above is complete, so this band opens a new one and the set-up is sent again. The
    // 24 is the length of the window line with its line end, and 6000 is 4500 x 4 / 3, every
    // character written singly.
    const Bytes worst = encode(m, bands[2], m.info().y_max);  // the next page's first band
    EXPECT_EQ(worst.size(), SETUP.size() + 24 + 6000);
    const Bytes long_runs = encode(m, bands[3], int16_t(m.info().y_max - 15));
    EXPECT_EQ(long_runs, text("1000?5000~"));
}

// The drawn band of one band into the page.
void read_udk_band(Udk& m, DrawnPage& page, const DriverInfo& band) {
    // The buffer is packed: each row takes exactly the page width in bytes, with no padding
    // between rows.
    const int row_bytes = (band.x_max + 1) / 8;
    const Bytes b = m.read("udk_band_buffer", 0, size_t(15 * row_bytes));
    // Buffer row 0 is the band's top row. Module rows count upwards and drawn page rows downwards,
    // so in the second band of a 750-row page, with band_top 734, row 0 goes to page row 749 - 734
    // = 15.
    for (int r = 0; r <= band.band_top - band.band_bottom; ++r)
        for (int x = 0; x < row_bytes * 8; ++x)
            if (b[size_t(r * row_bytes + x / 8)] & (0x80 >> (x % 8)))
                page.at(x, band.y_max - (band.band_top - r)) = decoders::INK_K;
}

struct PrintCase {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> options;
    std::vector<uint8_t> grey_rows;  // the pattern of grey 128 by page row
};
// GoogleTest finds this by name and uses it to show the parameter in failure messages, for example
// "udkpage 2=1 3=1".
void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
    for (auto [n, v] : c.options) *os << " " << n << "=" << v;
}

class UdkPrinted : public testing::TestWithParam<PrintCase> {};

TEST_P(UdkPrinted, PrintedPagesAreTheDrawnPages) {
    const PrintCase& c = GetParam();
    Udk m(c.name, c.options);
    const DriverInfo info = m.info();
    const int width = info.x_max + 1;
    DrawnCapture drawn;
    host::JobRunner runner(m.s);
    runner.on_band_drawn([&] {
        drawn.band(m, width, [&](DrawnPage& page, const DriverInfo& band) { read_udk_band(m, page, band); });
    });
    // The module was opened above so that info() could be read; it is closed again before the
    // runner takes over the session.
    m.s.close(0);
    // The host halftones a picture for 1-bit rows; one of black and white pixels
    // (black where the shared picture has its green channel off) keeps its dots.
    host::PageFile job = band_test_page(c.options, width, info.y_max + 1, 15, 2);
    host::Picture& picture = job.pictures[0];
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        picture.rgb[i] = picture.rgb[i + 2] = picture.rgb[i + 1];
    const host::JobResult result = runner.run(job);
    const decoders::PrintedJob printed = decoders::decode_star_commands(result.stream);
    ASSERT_EQ(drawn.pages.size(), 2u) << "the host renders every copy";
    ASSERT_EQ(printed.pages.size(), 2u);
    EXPECT_EQ(printed.settings.at("window_width"), width);
    EXPECT_EQ(printed.settings.at("window_height"), info.y_max + 1);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_GT(expect_printed_equals_drawn(printed.pages[i].to_image(1, 1), drawn.pages[i], 1, 1, "page"), 1000);
    // The grey follows the page rows across the band boundary; the picture's black
    // pixels are black where it was placed.
    DrawnPage& page = drawn.pages[0];
    // The top row of the second band: with y_max 749 the first band covers rows 749 to 735, and
    // this is 734. The grey check runs from row 725 to 740 and so takes in both sides.
    const int boundary = info.y_max - 15;
    // Works as a modulus because the pattern lengths, 4 and 8, are powers of two. Row 734 with a
    // 4-row pattern uses entry 734 & 3 = 2.
    const uint32_t mask = uint32_t(c.grey_rows.size() - 1);
    for (int y = boundary - 9; y <= boundary + 6; ++y)
        for (int x = 8; x < 16; ++x)
            ASSERT_EQ(page.at(x, info.y_max - y) != 0, (c.grey_rows[uint32_t(y) & mask] & (0x80 >> (x & 7))) != 0)
                << "grey at " << x << ", " << y;
    // The picture's 30 rows start 12 above the boundary, so they touch three bands: 12 rows in the
    // first, 15 in the second, 3 in the third. Its left edge, 133, is not a multiple of 8, so the
    // rows also have to be shifted within bytes.
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 37; ++px)
            ASSERT_EQ(page.at(133 + px, info.y_max - (boundary + 12 - py)) != 0, (px / 3 + py / 2 + 1) % 3 == 0)
                << "picture at " << px << ", " << py;
}
const std::vector<uint8_t> GREY_17_33 = {0xAA, 0x55, 0xAA, 0x55};             // DITHER_17 8, DITHER_33 16
const std::vector<uint8_t> GREY_65 = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0x2A, 0x95};  // DITHER_65 32
const std::vector<uint8_t> GREY_75 = {0xAA, 0x55, 0xAA, 0x11};                // UDK75_PATTERNS 8
INSTANTIATE_TEST_SUITE_P(Options, UdkPrinted,
                         testing::Values(PrintCase{"udkpage", {}, GREY_17_33},
                                         PrintCase{"udkpage", {{2, 1}}, GREY_17_33},
                                         PrintCase{"udkpage", {{2, 2}}, GREY_65},
                                         PrintCase{"udkpage", {{3, 1}}, GREY_17_33},
                                         PrintCase{"udkpage", {{2, 1}, {3, 1}}, GREY_17_33},
                                         PrintCase{"udkpage", {{2, 2}, {3, 1}}, GREY_65},
                                         PrintCase{"udkpage75", {}, GREY_75},
                                         PrintCase{"udkpage75", {{2, 1}}, GREY_75}),
                         [](const auto& i) {
                             // Builds names such as udkpage_2_1_3_1. GoogleTest accepts letters,
                             // digits and underscores here and needs each name to be unique, so
                             // two cases must not share both module and options.
                             std::string n = i.param.name;
                             for (auto [k, v] : i.param.options) n += "_" + std::to_string(k) + "_" + std::to_string(v);
                             return n;
                         });

TEST(UdkMemory, ClipBeyondThePageAndRowsBeyondTheBandStayInTheBuffer) {
    for (const char* name : {"udkpage", "udkpage75"}) {
        Udk m(name, {});
        // The places that drawing may write: the band buffer and the 12 bytes of image state that
        // begin_image and image_row use. Changes there are not compared.
        const std::vector<std::pair<std::string, uint32_t>> buffers = {{"udk_band_buffer", 4500},
                                                                       {"_ZN12_GLOBAL__N_15imageE", 12}};
        EXPECT_EQ(m.s.begin_band(), 0);
        m.grey(0);
        m.s.set_clip(-3000, -3000, 32000, 32000);
        // Taken after begin_band, the grey and the clip are set, so that the state those calls
        // store is not mistaken for a stray write.
        const Bytes before = m.outside(buffers);
        const int16_t top = m.info().band_top;
        m.s.draw_span(-3000, 32000, top);
        m.s.fill_rect(-3000, -3000, 32000, 32000);
        // This image begins left of the page and the next one runs off its right edge, 560 + 400
        // against 600 dots; each gets 40 rows where a band holds 15.
        m.s.begin_image({-8, top, 700});
        for (int r = 0; r < 40; ++r) m.s.image_row(Bytes(90, 0x00));
        m.s.begin_image({560, int16_t(top + 5), 400});
        for (int r = 0; r < 40; ++r) m.s.image_row(Bytes(50, 0x00));
        const Bytes after = m.outside(buffers);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) ADD_FAILURE() << name << ": module byte " << std::hex << i << " changed";
        // The buffer is larger than this page's band, so an overrun into its unused part would
        // escape the comparison above. Byte 1124, the last of the 15 rows, must be inked and byte
        // 1125 still blank.
        EXPECT_EQ(m.read("udk_band_buffer", 15 * 75 - 1, 2), (Bytes{0xFF, 0x00})) << "the band's 15 rows only";
    }
}

}  // namespace
