// The three-pass colour printers: page geometry, exact streams and spool records,
// printed pages against the drawn planes, DOS faults, and the buffers' bounds.
#include "band_printer_support.h"

namespace {

// The paper tables as printed for each deliverable: top, width, bottom per paper.
struct Papers {
    const char* name;
    int top[4], width[4], bottom[4];
};
const Papers THREEPASS = {"threepass", {170, 375, 88, 46}, {2432, 2432, 2368, 2368}, {2673, 3225, 2904, 3508}};
const Papers THREEPASS_WIDE = {
    "threepass-wide", {129, 285, 265, 145}, {2479, 3249, 3392, 2419}, {2673, 4473, 4335, 2882}};

// Offsets in the module's ThreepassState.
constexpr uint32_t ROW_BYTES_AT = 4, BAND_ROWS_AT = 6, PLANE_BYTES_AT = 8;

struct Threepass : BandModule {
    using BandModule::BandModule;
    int state(uint32_t at) { return int(s.machine().read16(address("threepass") + at)); }
    int row_bytes() { return state(ROW_BYTES_AT); }
    int band_rows() { return state(BAND_ROWS_AT); }
    int plane_bytes() { return state(PLANE_BYTES_AT); }
    std::string plane_path(int plane) { return s.machine().read_string(address("threepass_plane_paths") + 81u * plane); }
    Bytes plane_file(int plane) { return s.dos().file(plane_path(plane)); }
    // One band as the host draws it: begin_band, the drawing, end_band's result.
    uint16_t band(const std::function<void()>& draw = [] {}) {
        EXPECT_EQ(s.begin_band(), 0);
        draw();
        return s.end_band();
    }
};

Bytes skip(int t) { return Bytes{0x1B, '%', '3', uint8_t(t), uint8_t(t >> 8)}; }
const Bytes PLANE_END = text("\x1b%E");
const Bytes COPY_END = text("\x1b" "5");

TEST(ThreepassGeometry, EveryPaperAndResolution) {
    for (const Papers& d : {THREEPASS, THREEPASS_WIDE})
        for (int p = 0; p < 4; ++p)
            for (int mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE(std::string(d.name) + " paper " + std::to_string(p) + " resolution " +
                             std::to_string(mode));
                const int dot = 3 - mode;
                const int w = d.width[p] / dot, h = (d.bottom[p] - d.top[p]) / dot;
                const int row_bytes = w / 8, band_rows = 20352 / (3 * row_bytes);
                const int scale = (16 / dot) >> ((p == 0 || p == 3) ? 1 : 0);
                Threepass m(d.name, {{1, uint16_t(mode)}, {2, uint16_t(p)}});
                const DriverInfo info = m.info();
                EXPECT_EQ(info.x_max, w - 1);
                EXPECT_EQ(info.y_max, h - 1);
                EXPECT_EQ(m.row_bytes(), row_bytes);
                EXPECT_EQ(m.band_rows(), band_rows);
                EXPECT_EQ(m.plane_bytes(), band_rows * row_bytes);
                EXPECT_EQ(info.resolution_scale, scale);
                EXPECT_EQ(info.band_top, h - 1);
                EXPECT_EQ(info.band_bottom, h - band_rows);
                EXPECT_EQ((h + band_rows - 1) / band_rows, (info.y_max + m.band_rows()) / m.band_rows()) << "bands";
                EXPECT_EQ(info.colour_model, 0);
                EXPECT_EQ(info.row_format, 2);
                EXPECT_EQ(info.device_class, 2);
                EXPECT_EQ(info.capabilities_b[1], 7);
                EXPECT_EQ(info.tone_steps, 32);
                EXPECT_EQ(info.work_area_size, 10176);
                EXPECT_EQ(m.s.dos().files().size(), 3u) << "one spool file per plane";
                m.s.close(0);
                EXPECT_TRUE(m.s.dos().files().empty());
            }
    // The worked figures.
    struct Case {
        const Papers& d;
        int paper, mode, x_max, y_max, row_bytes, band_rows, scale;
    } cases[] = {
        {THREEPASS, 0, 0, 809, 833, 101, 67, 2},
        {THREEPASS, 1, 2, 2431, 2849, 304, 22, 16},
        {THREEPASS_WIDE, 2, 2, 3391, 4069, 424, 16, 16},
        {THREEPASS_WIDE, 0, 1, 1238, 1271, 154, 44, 4},
    };
    for (const Case& c : cases) {
        Threepass m(c.d.name, {{1, uint16_t(c.mode)}, {2, uint16_t(c.paper)}});
        EXPECT_EQ(m.info().x_max, c.x_max);
        EXPECT_EQ(m.info().y_max, c.y_max);
        EXPECT_EQ(m.row_bytes(), c.row_bytes);
        EXPECT_EQ(m.band_rows(), c.band_rows);
        EXPECT_EQ(m.info().resolution_scale, c.scale);
    }
}

TEST(ThreepassOptions, OutOfRangeValuesAreIgnored) {
    Threepass m("threepass", {{1, 1}, {2, 2}, {1, 3}, {2, 4}, {9, 1}});
    EXPECT_EQ(m.info().x_max, 2368 / 2 - 1);
    EXPECT_EQ(m.info().y_max, (2904 - 88) / 2 - 1);
}

// A blank page at paper 0, resolution 0: every row a run of 101 zeros.
TEST(ThreepassStream, BlankPageAndItsRecords) {
    Threepass m("threepass", {}, false);
    const Bytes opened = m.sent_by([&] { m.open(); });
    EXPECT_EQ(opened, Bytes{0x11}) << "DC1 at open, nothing else";
    EXPECT_EQ(m.band(), 1);
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(m.plane_file(plane), times(67, Bytes{0x02, 0x00, 0x64, 0x00})) << "plane " << plane;
    Bytes printed;
    for (int b = 1; b < 12; ++b) EXPECT_EQ(m.band(), 1);
    printed = m.sent_by([&] { EXPECT_EQ(m.band(), 0) << "the 13th band ends the page"; });
    for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(m.plane_file(plane).size(), 871u * 4) << "13 x 67 records";
    const Bytes pass = skip(170) + times(834, text("\n\n\n"));
    EXPECT_EQ(printed, pass + PLANE_END + pass + PLANE_END + pass + COPY_END);
    EXPECT_EQ(m.info().band_top, 833);
    EXPECT_EQ(m.info().band_bottom, 767);
    EXPECT_EQ(m.info().copies, 255);
    EXPECT_EQ(m.sent_by([&] { EXPECT_EQ(m.s.close(0), 0); }), Bytes{});
    EXPECT_TRUE(m.s.dos().files().empty());
}

// Runs a page through the host's band loop; returns the stream after the open.
Bytes print_page(Threepass& m, const host::Page& page) {
    host::PageFile job;
    job.pages.push_back(page);
    host::JobRunner runner(m.s);
    m.s.close(0);
    m.s.channel().clear();
    runner.apply_options(job);
    EXPECT_EQ(m.s.open(), 0);
    m.s.channel().clear();
    host::JobResult result;
    runner.run_page(job, 0, result);
    return m.s.channel().take_stream();
}

using K = host::Command;

TEST(ThreepassStream, SkipsDotSizesCopiesAndAbort) {
    struct Case {
        const Papers& d;
        int paper, mode;
        Bytes pass_start;
    } cases[] = {
        {THREEPASS, 1, 0, skip(187) + skip(188)},
        {THREEPASS, 0, 0, skip(170)},
        {THREEPASS, 3, 1, skip(46)},
        {THREEPASS_WIDE, 1, 0, Bytes{0x1B, '%', '3', 0x1D, 0x01}},
        {THREEPASS_WIDE, 0, 1, skip(129)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.d.name) + " paper " + std::to_string(c.paper));
        Threepass m(c.d.name, {{1, uint16_t(c.mode)}, {2, uint16_t(c.paper)}});
        const int rows = m.info().y_max + 1, dot = 3 - c.mode;
        host::Page page;
        page.copies = 2;
        // A row of black ink in every plane on the top row: dots 0..15.
        page.commands = {K{K::colour, {0, 0, 0}}, K{K::span, {0, 15, int16_t(rows - 1)}}};
        const Bytes row = Bytes{0x1B, 'W', uint8_t('0' + dot), 0x1B, 'K', 2, 0, 0xFF, 0xFF, '\n'};
        const Bytes pass = c.pass_start + row + times(rows - 1, Bytes(size_t(dot), '\n'));
        const Bytes copy = pass + PLANE_END + pass + PLANE_END + pass + COPY_END;
        EXPECT_EQ(print_page(m, page), copy + copy) << "two copies, each ending in ESC 5";
        EXPECT_EQ(m.sent_by([&] { m.s.close(1); }), COPY_END) << "abort";
    }
    // The smallest dot size has no ESC W, and copies 0 prints one copy.
    Threepass m("threepass", {{1, 2}, {2, 0}});
    host::Page page;
    page.copies = 0;
    page.commands = {K{K::colour, {0, 0, 0}}, K{K::span, {8, 15, m.info().y_max}}};
    const Bytes stream = print_page(m, page);
    // Only the last run of zeros is left out: 00 FF and 302 zeros print as 00 FF and 256 zeros.
    const Bytes start = skip(170) + Bytes{0x1B, 'K', 2, 1, 0x00, 0xFF} + Bytes(256, 0) + Bytes{'\n'};
    ASSERT_GE(stream.size(), start.size());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + long(start.size())), start);
    EXPECT_EQ(std::count(stream.begin(), stream.end(), uint8_t('5')), 1);
}

// The spool records of the worked rows, and what each prints as (paper 1,
// resolution 2: rows of 304 bytes).
TEST(ThreepassSpool, RecordsAndPrintedRows) {
    Threepass m("threepass", {{1, 2}, {2, 1}});
    const int16_t top = m.info().y_max;
    Bytes alternating;
    for (int i = 0; i < 152; ++i) alternating = alternating + Bytes{0xAA, 0x55};
    Bytes alternating_record = {0x60, 0x02};  // 304 pairs
    for (int i = 0; i < 152; ++i) alternating_record = alternating_record + Bytes{0, 0xAA, 0, 0x55};
    EXPECT_EQ(m.band([&] {
        m.grey(0);
        m.s.draw_span(0, 2399, top);  // 300 bytes of ink, then 4 zero bytes
        m.s.begin_image({0, int16_t(top - 1), 2432});
        for (int k = 0; k < 3; ++k) m.s.image_row(times(152, Bytes{0x55, 0xAA}));
        m.s.draw_span(0, 2351, int16_t(top - 2));  // 294 bytes of ink, then 10 zero bytes
        m.s.draw_span(0, 2431, int16_t(top - 3));  // ink to the row's last byte
        m.s.draw_span(2424, 2431, int16_t(top - 4));
    }), 1);
    const Bytes records = m.plane_file(1);
    const Bytes expected = Bytes{0x06, 0x00, 0xFF, 0xFF, 0x2B, 0xFF, 0x03, 0x00} + alternating_record +
                           Bytes{0x06, 0x00, 0xFF, 0xFF, 0x25, 0xFF, 0x09, 0x00} +
                           Bytes{0x04, 0x00, 0xFF, 0xFF, 0x2F, 0xFF} +
                           Bytes{0x06, 0x00, 0xFF, 0x00, 0x2E, 0x00, 0x00, 0xFF} + Bytes{0x04, 0x00, 0xFF, 0x00, 0x2F, 0x00};
    ASSERT_GE(records.size(), expected.size());
    EXPECT_EQ(Bytes(records.begin(), records.begin() + long(expected.size())), expected);

    while (m.band() != 0) {
    }
    // Only a last pair of zeros is left out: 304 zero bytes print as 256.
    const Bytes stream = m.s.channel().stream();
    auto command = [](const Bytes& data) {
        return Bytes{0x1B, 'K', uint8_t(data.size()), uint8_t(data.size() >> 8)} + data + Bytes{'\n'};
    };
    const Bytes pass_start = skip(187) + skip(188) + command(Bytes(300, 0xFF)) + command(alternating) +
                             command(Bytes(294, 0xFF)) + command(Bytes(304, 0xFF)) +
                             command(Bytes(303, 0) + Bytes{0xFF}) + command(Bytes(256, 0));
    auto at = std::search(stream.begin(), stream.end(), pass_start.begin(), pass_start.end());
    EXPECT_NE(at, stream.end()) << "the worked rows in the printed stream";
}

// The drawn band planes of one band into the page: plane 0 cyan, 1 magenta, 2 yellow.
void read_threepass_band(Threepass& m, DrawnPage& page, const DriverInfo& band) {
    const int row_bytes = m.row_bytes(), plane_bytes = m.plane_bytes();
    const Bytes b = m.read("threepass_band_planes", 0, size_t(3 * plane_bytes));
    const uint8_t inks[3] = {decoders::INK_C, decoders::INK_M, decoders::INK_Y};
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r <= band.band_top - band.band_bottom; ++r)
            for (int x = 0; x < row_bytes * 8; ++x)
                if (b[size_t(k * plane_bytes + r * row_bytes + x / 8)] & (0x80 >> (x % 8)))
                    page.at(x, band.y_max - (band.band_top - r)) |= inks[k];
}

// A module run by the host's band loop, with the page its band planes held.
struct CapturedJob {
    Threepass m;
    host::JobRunner runner{m.s};
    DrawnCapture drawn;
    int width;
    CapturedJob(const char* name, const std::vector<std::pair<uint16_t, uint16_t>>& options)
        : m(name, options), width(m.row_bytes() * 8) {
        runner.on_band_drawn([this] {
            drawn.band(m, width, [this](DrawnPage& page, const DriverInfo& band) { read_threepass_band(m, page, band); });
        });
        m.s.close(0);
    }
};

// A printed copy in device dots (skip t, dots of dot x dot) back on the page's dot grid.
decoders::PageImage page_dots(const decoders::PrintedPage& printed, int t, int dot, int width, int height) {
    decoders::PageImage dots(width, height);
    for (const auto& [y, row] : printed.rows)
        for (size_t x = 0; x < row.size(); ++x) {
            if (!row[x]) continue;
            if (y < t) {
                ADD_FAILURE() << "ink in the top margin at row " << y;
                continue;
            }
            const int px = int(x) / dot, py = (y - t) / dot;
            if (px >= width || py >= height) {
                ADD_FAILURE() << "ink outside the page at " << x << ", " << y;
                continue;
            }
            dots.at(px, py) |= row[x];
        }
    // Every device dot of a page dot carries the same ink.
    for (const auto& [y, row] : printed.rows)
        for (size_t x = 0; x < row.size(); ++x)
            if (y >= t && int(x) / dot < width && (y - t) / dot < height &&
                row[x] != dots.at(int(x) / dot, (y - t) / dot))
                ADD_FAILURE() << "device dot " << x << ", " << y << " differs from its page dot";
    return dots;
}

// What the test page must hold whatever the band: the grey 128 block follows the
// page rows' pattern (DITHER_33 entry 16: AA 55 AA 55 by y AND 3) across the band
// boundary, and the picture's pixels lie where it was placed, red into cyan,
// green into magenta, blue into yellow, no light as ink.
void expect_test_page_content(DrawnPage& page, int y_max, int band_rows) {
    const int boundary = y_max - band_rows;
    const uint8_t GREY_ROWS[4] = {0xAA, 0x55, 0xAA, 0x55};
    const uint8_t all = decoders::INK_C | decoders::INK_M | decoders::INK_Y;
    for (int y = boundary - 9; y <= boundary + 6; ++y)
        for (int x = 8; x < 16; ++x)
            ASSERT_EQ(page.at(x, y_max - y), (GREY_ROWS[y & 3] & (0x80 >> (x & 7))) ? all : 0) << "grey at " << x << ", " << y;
    const uint8_t inks[3] = {decoders::INK_C, decoders::INK_M, decoders::INK_Y};
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 37; ++px) {
            uint8_t want = 0;
            for (int k = 0; k < 3; ++k)
                if ((px / 3 + py / 2 + k) % 3 == 0) want |= inks[k];
            ASSERT_EQ(page.at(133 + px, y_max - (boundary + 12 - py)), want) << "picture at " << px << ", " << py;
        }
}

struct PrintCase {
    const Papers* d;
    int paper, mode;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.d->name << " paper " << c.paper << " mode " << c.mode; }

class ThreepassPrinted : public testing::TestWithParam<PrintCase> {};

TEST_P(ThreepassPrinted, PrintedCopiesAreTheDrawnPage) {
    const PrintCase& c = GetParam();
    const std::vector<std::pair<uint16_t, uint16_t>> options = {{1, uint16_t(c.mode)}, {2, uint16_t(c.paper)}};
    CapturedJob j(c.d->name, options);
    Threepass& m = j.m;
    DrawnCapture& drawn = j.drawn;
    const DriverInfo info = m.info();
    const int width = j.width, dot = 3 - c.mode;
    const host::JobResult result = j.runner.run(band_test_page(options, info.x_max + 1, info.y_max + 1, m.band_rows(), 2));
    const decoders::PrintedJob printed = decoders::decode_threepass(result.stream, c.d == &THREEPASS_WIDE);
    ASSERT_EQ(drawn.pages.size(), 1u) << "the module prints the copies itself";
    expect_test_page_content(drawn.pages[0], info.y_max, m.band_rows());
    ASSERT_EQ(printed.pages.size(), 2u);
    EXPECT_EQ(printed.settings.at("jobs"), 1);
    for (const decoders::PrintedPage& copy : printed.pages)
        EXPECT_GT(expect_printed_equals_drawn(page_dots(copy, c.d->top[c.paper], dot, width, info.y_max + 1),
                                              drawn.pages[0], 1, 1, "copy"),
                  1000);
    EXPECT_TRUE(m.s.dos().files().empty()) << "close deletes the plane files";
}
INSTANTIATE_TEST_SUITE_P(Options, ThreepassPrinted,
                         testing::Values(PrintCase{&THREEPASS, 0, 0}, PrintCase{&THREEPASS, 1, 1},
                                         PrintCase{&THREEPASS, 2, 2}, PrintCase{&THREEPASS_WIDE, 0, 0},
                                         PrintCase{&THREEPASS_WIDE, 3, 1}, PrintCase{&THREEPASS_WIDE, 1, 2}),
                         [](const auto& i) {
                             std::string n = i.param.d->name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n + "_paper" + std::to_string(i.param.paper) + "_resolution" +
                                    std::to_string(i.param.mode);
                         });

// A page whose bytes alternate between no ink and ink in every row: each record
// holds one pair per byte, and records straddle the read buffer's end.
host::PageFile striped_job(const std::vector<std::pair<uint16_t, uint16_t>>& options, int width, int height,
                           int copies) {
    host::PageFile job;
    for (const auto& [n, v] : options) job.options.push_back({false, int16_t(n), v, ""});
    host::Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) picture.rgb.push_back(uint8_t((x / 8 + y + k) % 2 ? 255 : 0));
    job.pictures.push_back(picture);
    host::Page page;
    page.copies = copies;
    K image{K::image, {0, int16_t(height - 1)}};
    image.picture = 0;
    page.commands = {image};
    job.pages.push_back(page);
    return job;
}

TEST(ThreepassSpool, RecordsStraddlingTheReadBufferAreReadWhole) {
    CapturedJob j("threepass", {});
    const int width = j.width, height = j.m.info().y_max + 1;
    // 204-byte records: the 100th of each plane straddles the 20352-byte buffer.
    const host::JobResult result = j.runner.run(striped_job({}, width, height, 2));
    const decoders::PrintedJob printed = decoders::decode_threepass(result.stream, false);
    ASSERT_EQ(printed.pages.size(), 2u);
    for (const decoders::PrintedPage& copy : printed.pages)
        EXPECT_GT(expect_printed_equals_drawn(page_dots(copy, 170, 3, width, height), j.drawn.pages[0], 1, 1, "copy"),
                  100000);
}

// threepass-wide paper 1 at resolution 2 with a record of one pair per byte in
// every row: each plane file grows to some 3.4 MB and is read back through the
// 20352-byte buffer hundreds of times.
TEST(ThreepassSpool, SeveralMegabytesOfPlaneFilesPrintAsDrawn) {
    const std::vector<std::pair<uint16_t, uint16_t>> options = {{1, 2}, {2, 1}};
    CapturedJob j("threepass-wide", options);
    Threepass& m = j.m;
    const int width = j.width, height = m.info().y_max + 1;
    const host::PageFile job = striped_job(options, width, height, 1);
    j.runner.apply_options(job);
    ASSERT_EQ(m.s.open(), 0);
    m.s.channel().clear();
    host::JobResult result;
    j.runner.run_page(job, 0, result);
    for (int plane = 0; plane < 3; ++plane)
        // 4188 page rows of 406 pairs; the last band's 4 rows below the page are runs of zeros.
        EXPECT_EQ(m.plane_file(plane).size(), size_t(4188) * (2 + 2 * 406) + 4 * 6) << "plane " << plane;
    const decoders::PrintedJob printed = decoders::decode_threepass(m.s.channel().stream(), true);
    ASSERT_EQ(printed.pages.size(), 1u);
    EXPECT_GT(expect_printed_equals_drawn(page_dots(printed.pages[0], 285, 1, width, height), j.drawn.pages[0], 1, 1,
                                          "copy"),
              10000000);
    EXPECT_EQ(m.s.close(0), 0);
    EXPECT_TRUE(m.s.dos().files().empty());
}

TEST(ThreepassFaults, RefusedThirdFileFailsTheOpenAndTheCloseDeletesTheOthers) {
    Threepass m("threepass", {}, false);
    m.s.dos().refuse_creation_after(2);
    const Bytes sent = m.sent_by([&] { EXPECT_EQ(m.s.open(), 2); });
    EXPECT_EQ(sent, Bytes{}) << "no DC1";
    EXPECT_EQ(m.s.dos().files().size(), 2u) << "the two files made stay for the close";
    EXPECT_EQ(m.s.begin_band(), 1);
    EXPECT_EQ(m.s.end_band(), 0);
    EXPECT_EQ(m.s.close(0), 3);
    EXPECT_EQ(m.s.channel().stream(), Bytes{});
    EXPECT_TRUE(m.s.dos().files().empty());
    EXPECT_EQ(m.s.dos().open_handles(), 0u);
}

TEST(ThreepassFaults, DiskFullInTheSecondBandPrintsNothing) {
    Threepass m("threepass", {});
    m.s.dos().set_disk_space(3 * 67 * 4 + 100);  // the first band's records and a little
    m.s.channel().clear();
    EXPECT_EQ(m.band(), 1);
    EXPECT_EQ(m.band(), 0) << "spooling failed";
    EXPECT_EQ(m.s.begin_band(), 1);
    EXPECT_EQ(m.s.end_band(), 0);
    EXPECT_EQ(m.info().band_top, 833 - 67) << "the band stays where it was";
    EXPECT_EQ(m.s.close(0), 3);
    EXPECT_EQ(m.s.channel().stream(), Bytes{}) << "nothing of the page is printed";
    EXPECT_TRUE(m.s.dos().files().empty());
}

TEST(ThreepassFaults, ReadFaultAtARefillEndsTheCopyAndTheJob) {
    for (bool as_error : {true, false}) {
        SCOPED_TRACE(as_error ? "read error" : "end of file");
        Threepass m("threepass", {});
        const int width = m.row_bytes() * 8, height = m.info().y_max + 1;
        host::JobRunner runner(m.s);
        m.s.close(0);
        m.s.dos().fail_reads_from(20000, as_error);  // the first refill starts at 20196
        host::JobResult result;
        const host::PageFile job = striped_job({}, width, height, 2);
        runner.apply_options(job);
        ASSERT_EQ(m.s.open(), 0);
        m.s.channel().clear();
        runner.run_page(job, 0, result);
        const Bytes stream = m.s.channel().take_stream();
        // Yellow: the skip and the 99 rows that lay whole in the first buffer, then ESC 5.
        ASSERT_GE(stream.size(), 7u);
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 5), skip(170));
        EXPECT_EQ(Bytes(stream.end() - 2, stream.end()), COPY_END);
        EXPECT_EQ(std::count(stream.begin(), stream.end(), uint8_t('\n')), 99);
        const Bytes skip_command = text("\x1b%3");
        EXPECT_EQ(std::search(stream.begin() + 1, stream.end(), skip_command.begin(), skip_command.end()), stream.end())
            << "no further pass or copy";
        EXPECT_EQ(m.s.begin_band(), 1);
        EXPECT_EQ(m.s.close(0), 3);
        EXPECT_TRUE(m.s.dos().files().empty());
    }
}

TEST(ThreepassJob, SecondOpenDropsTheFirstJobsFiles) {
    Threepass m("threepass", {});
    const std::vector<std::string> first = m.s.dos().files();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(m.s.open(), 0);
    EXPECT_EQ(m.s.dos().files().size(), 3u);
    for (const std::string& f : first) EXPECT_FALSE(m.s.dos().exists(f));
    EXPECT_EQ(m.s.dos().open_handles(), 3u);
    // A page after a page starts its files from the start again.
    for (int page = 0; page < 2; ++page) {
        m.copies(1);
        while (m.band() != 0) {
        }
    }
    const size_t size = 871 * 4;
    EXPECT_EQ(m.plane_file(0).size(), size);
}

TEST(ThreepassMemory, ClipBeyondThePageAndRowsBeyondTheBandStayInTheBuffers) {
    // paper 2 resolution 0: x_max 788 with rows of 784 dots.
    for (const Papers& d : {THREEPASS, THREEPASS_WIDE}) {
        Threepass m(d.name, {{2, 2}});
        const std::vector<std::pair<std::string, uint32_t>> buffers = {
            {"threepass_band_planes", 20352}, {"threepass_work_buffer", 10176}, {"_ZN12_GLOBAL__N_15imageE", 12}};
        EXPECT_EQ(m.s.begin_band(), 0);
        m.grey(0);
        m.s.set_clip(-3000, -3000, 32000, 32000);
        const Bytes before = m.outside(buffers);
        const int16_t top = m.info().band_top;
        m.s.draw_span(-3000, 32000, top);
        m.s.fill_rect(-3000, -3000, 32000, 32000);
        m.s.begin_image({-8, top, 900});
        for (int r = 0; r < 3 * 80; ++r) m.s.image_row(Bytes(120, 0x00));
        m.s.begin_image({700, int16_t(top + 5), 400});
        for (int r = 0; r < 3 * 80; ++r) m.s.image_row(Bytes(60, 0x00));
        const Bytes after = m.outside(buffers);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) ADD_FAILURE() << d.name << ": module byte " << std::hex << i << " changed";
        // Rows of the last plane end at its last row byte: the band's last byte is ink.
        const int plane_bytes = m.plane_bytes();
        EXPECT_EQ(m.read("threepass_band_planes", uint32_t(3 * plane_bytes - 1), 1), Bytes{0xFF});
    }
}

}  // namespace
