// The colour spool printers in vector mode: DriverInfo, the open bytes, every
// drawing slot's packets, the page-end masks, copies and the job end, as exact
// bytes.
#include <gtest/gtest.h>

#include <functional>

#include "cmyspool_support.h"

namespace {
using namespace cmy;
using emu::Point;

// Drives the colour spool modules through open, drawing, page end and close, and compares what
// they publish and send with exact values. The parameterised tests run for each row of devices(),
// while the CmyspoolVector tests name the deliverables they need. Most tests build a fresh Module,
// call take() to drop the open bytes, make the host calls and compare the next take() with bytes
// built by the packet helpers. For one-size deliverables the expected y values are 135 higher than
// those the host passes.
uint16_t page_code_option(const Device& d, int size_index) {
    // a3 takes the index itself; the others a host page code that maps to it.
    return d.page_code_map ? uint16_t(size_index == 0 ? 3 : 2) : uint16_t(size_index);
}

// A row holds width / 8 bytes, one bit per dot: 2424 dots give 303. In each entry the band is the
// largest whole number of rows that stays within 6800 bytes: 303 * 22 is 6666, and a 23rd row
// would make 6969.
struct Geometry {
    int width, bytes_per_row, rows_per_band;
};
// Raster geometry of every page width, as the deliverables' table gives it.
const Geometry GEOMETRY[] = {
    {2424, 303, 22}, {3176, 397, 17}, {3384, 423, 16}, {2360, 295, 23},
    {3024, 378, 17}, {2048, 256, 26}, {2400, 300, 22}, {1600, 200, 34},
};

const Geometry& geometry_of(int width) {
    for (const Geometry& g : GEOMETRY)
        if (g.width == width) return g;
    // A page width added to devices() needs an entry in GEOMETRY too, or the raster half of the
    // DriverInfo test stops here.
    throw std::invalid_argument("no geometry");
}

class EveryDeliverable : public testing::TestWithParam<Device> {};

// Every field the module publishes, in both modes and for every page size.
TEST_P(EveryDeliverable, DriverInfoForEachModeAndPageSize) {
    const Device& d = GetParam();
    for (int raster = 0; raster < 2; ++raster) {
        for (int size = 0; size < int(d.sizes.size()); ++size) {
            SCOPED_TRACE(testing::Message() << "raster " << raster << " size " << size);
            // The module is opened through the session, not Module::open(), because that would
            // write 1 to copies and the comparison below expects the field as the module left it,
            // at zero.
            Module m(d.name, {{2, uint16_t(raster)}, {3, page_code_option(d, size)}}, {}, false);
            ASSERT_EQ(m.s.open(), 0);
            const DriverInfo got = m.s.info();
            const auto [w, h] = d.sizes[size];
            // Starts from all zeros, so a field not set below is required to be zero.
            DriverInfo want{};
            want.colour_model = raster ? 0 : 1;
            want.capabilities[1] = raster ? 0 : 3;
            want.min_line_width = 1;
            want.resolution_scale = 8;
            want.capabilities_5[1] = raster ? 0 : 1;
            want.capabilities_5[5] = raster ? 1 : 0;
            want.row_format = raster ? 2 : 0;
            want.x_max = int16_t(w - 1);
            want.y_max = int16_t(h - 1);
            want.aspect_x = want.aspect_y = 1;
            want.device_class = 2;
            want.capabilities_b[1] = 7;
            want.tone_steps = 20;
            want.band_top = want.y_max;
            // Both band edges are inclusive. For a3 size 0 in raster mode the first band runs from
            // row 3182 down to 3183 - 22 = 3161, which is 22 rows.
            want.band_bottom = raster ? int16_t(h - geometry_of(w).rows_per_band) : 0;
            want.colour_count = raster ? 0 : 8;
            want.work_area_size = raster ? int16_t(d.io_bytes) : 0;
            // The far addresses are the module's; what they point at is checked below.
            want.palette = got.palette;
            want.work_area = got.work_area;
            EXPECT_EQ(0, memcmp(&got, &want, sizeof want));
            if (raster) {
                // The OR is zero only when offset and segment are both zero, so this asks for a
                // null far pointer.
                EXPECT_EQ(got.palette.offset | got.palette.segment, 0);
                EXPECT_EQ(got.work_area.segment, m.s.host().data_segment());
            } else {
                EXPECT_EQ(got.work_area.offset | got.work_area.segment, 0);
                // Eight entries of three bytes, in step with colour_count. Entry 0 is 255, 255,
                // 255, the one the page-end masks are filled with.
                const uint8_t palette[24] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0,
                                             0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
                EXPECT_EQ(m.s.machine().read(emu::linear(got.palette.segment, got.palette.offset), 24),
                          Bytes(palette, palette + 24));
            }
        }
    }
}

// Host page codes: a3 takes 0..3 as its index, the others map {0, 1, 1, 0};
// the one-size deliverables keep their page, and values out of range keep
// the previous size.
TEST_P(EveryDeliverable, PageCodesChooseTheSize) {
    const Device& d = GetParam();
    for (uint16_t code : {0, 1, 2, 3, 4, 0xFFFF}) {
        // Option 3 is set to 1 first because that selects size index 1 under both mappings. A
        // rejected code then shows as index 1, which differs from the default index 0.
        Module m(d.name, {{3, 1}, {3, code}});
        int want;
        if (d.sizes.size() == 1) want = 0;
        else if (code > 3) want = 1;  // option 3 = 1 stays
        else want = d.page_code_map ? (code == 1 || code == 2 ? 1 : 0) : code;
        EXPECT_EQ(m.s.info().y_max, d.sizes[size_t(want)].second - 1) << "code " << code;
        EXPECT_EQ(m.s.info().x_max, d.sizes[size_t(want)].first - 1) << "code " << code;
    }
}

TEST_P(EveryDeliverable, VectorOpenSendsPrefixStartPageAndColourCode) {
    Module m(GetParam().name);
    EXPECT_EQ(m.open_result, 0);
    // Written out in bytes and not through START_PAGE, so an error in packet() cannot appear on
    // both sides. The parts are 2 + 2 + 20 + 4 = 28 bytes.
    const Bytes want = Bytes{0x1B, 0x1B, 0x02, 0x0A} + repeat({0x01, 0x00}, 10) + Bytes{0x24, 0x01, 0x01, 0x00};
    EXPECT_EQ(want.size(), 28u);
    EXPECT_EQ(m.take(), want);
}

// Speed index 0..5; a value past the table keeps the previous speed.
TEST_P(EveryDeliverable, SpeedOption) {
    Module m(GetParam().name, {{1, 5}, {1, 6}});
    // The two parts share no bits, so the value is 0x0780. It has to be the one for index 5, since
    // 6 is past the table.
    EXPECT_EQ(m.s.channel().calls().front().params[1], 0x0600 | 384);
}

INSTANTIATE_TEST_SUITE_P(Cmyspool, EveryDeliverable, testing::ValuesIn(devices()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the hyphens have to go.
                             for (char& c : n) if (c == '-') c = '_';
                             return n;
                         });

struct DrawCase {
    const char* what;
    const char* deliverable;
    std::function<void(Module&)> draw;
    Bytes want;
};

// Makes distinct points with x rising by 3 and y falling by 1: 200 points run from (0, 1000) to
// (597, 801).
std::vector<Point> points(int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.push_back({int16_t(i * 3), int16_t(1000 - i)});
    return p;
}

// Two words per point in a single packet, with dy added to y alone. The 200-point case has 400
// words and so exercises the long count form.
Bytes polygon_words(const std::vector<Point>& p, int dy = 0) {
    std::vector<int> w;
    for (const Point& q : p) {
        w.push_back(q.x);
        w.push_back(q.y + dy);
    }
    return packet(0x12, w);
}

// What each drawing call sends inside a page (a3 at size 0, 2424 x 3183, with
// the open-time clip window, unless the case says otherwise).
TEST(CmyspoolVector, DrawingPackets) {
    // Both lists are declared before the table because some draw functions capture them by
    // reference and run later, in the loop below.
    const std::vector<Point> p200 = points(200), tri = {{10, 20}, {30, 40}, {50, 5}};
    // Spans are cut to the window in x, so 5000 becomes 2423 (77 09), while rectangles go out as
    // given. Spans and rectangles send line width 1; polylines send the host's line_width, which
    // is 0 unless a case sets it. On one-size pages a span's y is tested before the raise: 1865 is
    // past the last row, 1864, and sends nothing.
    const DrawCase cases[] = {
        {"span clipped across", "cmyspool-a3", [](Module& m) { m.index(3); m.s.draw_span(-10, 5000, 100); },
         line_width(1) + line_colour(3) + Bytes{0x0C, 0x04, 0x00, 0x00, 0x64, 0x00, 0x77, 0x09, 0x64, 0x00}},
        {"span above the page", "cmyspool-a3", [](Module& m) { m.s.draw_span(0, 10, 3183); }, {}},
        {"span below the page", "cmyspool-a3", [](Module& m) { m.s.draw_span(0, 10, -1); }, {}},
        {"span turned round", "cmyspool-a3", [](Module& m) { m.s.draw_span(10, 9, 5); }, {}},
        {"span right of the window", "cmyspool-a3",
         [](Module& m) { m.s.set_clip(0, 0, 99, 99); m.s.draw_span(100, 200, 5); }, {}},
        {"span ignores the window's y limits", "cmyspool-a3",
         [](Module& m) { m.index(1); m.s.set_clip(50, 50, 99, 99); m.s.draw_span(0, 200, 5); },
         line_width(1) + line_colour(1) + line(50, 5, 99, 5)},
        {"rectangle unclipped", "cmyspool-a3",
         [](Module& m) { m.index(4); m.s.set_clip(0, 0, 10, 10); m.s.fill_rect(-50, -60, 5000, 6000); },
         line_width(1) + fill_colour(4) + box(-50, -60, 5000, 6000)},
        {"fill index wins when set", "cmyspool-a3", [](Module& m) { m.index(5, 2); m.s.fill_rect(1, 2, 3, 4); },
         line_width(1) + fill_colour(2) + box(1, 2, 3, 4)},
        {"colour index when fill index is -1", "cmyspool-a3",
         [](Module& m) { m.index(5, -1); m.s.draw_span(1, 2, 3); m.s.fill_rect(1, 2, 3, 4); },
         line_width(1) + line_colour(5) + line(1, 3, 2, 3) + line_width(1) + fill_colour(5) + box(1, 2, 3, 4)},
        {"polygon of 200 points", "cmyspool-a3", [&](Module& m) { m.index(6); m.s.fill_polygon(p200); },
         fill_colour(6) + polygon_words(p200)},
        {"polygon of no point", "cmyspool-a3", [](Module& m) { m.index(6); m.s.fill_polygon({}); },
         fill_colour(6) + Bytes{0x12, 0x00}},
        {"polygon count -1", "cmyspool-a3",
         [](Module& m) {
             const emu::HostBuffer b = m.s.host().put(Bytes(8, 0));
             // The slot is called directly to pass a count that no point list could have; 0xFFFF
             // is -1 as a 16-bit signed value. Unlike a count of 0, it must not even send the fill
             // colour.
             m.s.call(slot::fill_polygon, {0xFFFF, b.offset, b.segment});
         },
         {}},
        {"polygon of 16384 points", "cmyspool-a3",
         [](Module& m) {
             const emu::HostBuffer b = m.s.host().put(Bytes(8, 0));
             // 16384 points of 4 bytes make 65536 bytes, which a 16-bit size cannot hold.
             m.s.call(slot::fill_polygon, {16384, b.offset, b.segment});
         },
         {}},
        {"points that could not lie in the list's segment", "cmyspool-a3",
         [](Module& m) {
             m.index(1);
             const emu::HostBuffer b = m.s.host().put(Bytes(8, 0));
             // 16383 points take 65532 bytes, which would fit a segment from offset 0, but this
             // list starts at 8 or later and would run past the end. The polygon sends nothing at
             // all; the polyline below still sends its width and colour, then no lines.
             m.s.call(slot::fill_polygon, {uint16_t(16383), uint16_t(b.offset + 8), b.segment});
             m.s.call(slot::draw_polyline, {uint16_t(32767), b.offset, b.segment, 1});
         },
         line_width(0) + line_colour(1)},
        {"polyline closed", "cmyspool-a3",
         [&](Module& m) {
             m.index(7);
             m.s.write_info_field<int16_t>(offsetof(DriverInfo, line_width), 3);
             m.s.draw_polyline(tri, true);
         },
         line_width(3) + line_colour(7) + line(10, 20, 30, 40) + line(30, 40, 50, 5) + line(50, 5, 10, 20)},
        {"polyline of one point, closed", "cmyspool-a3",
         [](Module& m) { m.index(1); m.s.draw_polyline({{7, 8}}, true); },
         line_width(0) + line_colour(1) + line(7, 8, 7, 8)},
        {"polyline of one point, open", "cmyspool-a3", [](Module& m) { m.index(1); m.s.draw_polyline({{7, 8}}, false); },
         line_width(0) + line_colour(1)},
        {"polyline of no point, closed", "cmyspool-a3", [](Module& m) { m.index(1); m.s.draw_polyline({}, true); },
         line_width(0) + line_colour(1)},
        {"images send nothing", "cmyspool-a3",
         [](Module& m) {
             m.s.begin_image({0, 10, 8, 1, 8, 1});
             m.s.image_row(Bytes(3, 0));
         },
         {}},
        {"one-size span raised by 135", "cmyspool-fixed", [](Module& m) { m.index(2); m.s.draw_span(-5, 2000, 0); },
         line_width(1) + line_colour(2) + line(0, 135, 1599, 135)},
        {"one-size span tested on the page", "cmyspool-small", [](Module& m) { m.s.draw_span(0, 5, 1865); }, {}},
        {"one-size rectangle raised", "cmyspool-small", [](Module& m) { m.index(3); m.s.fill_rect(1, -2, 3, 4); },
         line_width(1) + fill_colour(3) + box(1, 133, 3, 139)},
        {"one-size polyline raised", "cmyspool-fixed",
         [&](Module& m) { m.index(1); m.s.draw_polyline(tri, false); },
         line_width(0) + line_colour(1) + line(10, 155, 30, 175) + line(30, 175, 50, 140)},
        {"one-size polygon raised", "cmyspool-small", [&](Module& m) { m.index(4); m.s.fill_polygon(tri); },
         fill_colour(4) + polygon_words(tri, 135)},
    };
    for (const DrawCase& c : cases) {
        // A new module per case keeps colour indexes and clip windows from leaking into the next
        // one. No option is set, so each runs in vector mode at size 0.
        Module m(c.deliverable);
        m.take();
        c.draw(m);
        EXPECT_EQ(m.take(), c.want) << c.what;
    }
}

// The host's point list reads the same after a raised polygon.
TEST(CmyspoolVector, RaisedPolygonLeavesTheHostListAsItWas) {
    Module m("cmyspool-fixed");
    Bytes list;
    // 32700 + 135 is 32835, past the 16-bit signed range, and -32768 is the lowest value there is.
    // Both must read back exactly, so a raise that clamped and was then undone would be caught.
    for (int16_t v : {10, 20, -30, 32700, 50, -32768}) {
        list.push_back(uint8_t(v));
        list.push_back(uint8_t(uint16_t(v) >> 8));
    }
    const emu::HostBuffer b = m.s.host().put(list);
    m.s.call(slot::fill_polygon, {3, b.offset, b.segment});
    EXPECT_EQ(m.s.machine().read(b.linear(), list.size()), list);
}

// The clip holds left, top, right and bottom, all inclusive, and the page code is passed as option
// 3.
struct PageEndCase {
    const char* what;
    const char* deliverable;
    uint16_t page_code;
    std::vector<int16_t> clip;  // empty: the open-time window
    Bytes want;
};

// The masks over everything outside the clip window, then the page end.
TEST(CmyspoolVector, PageEndMasks) {
    const Bytes zeros(50, 0);
    // The masks come in the order top, left, right, bottom, and one that would be empty is left
    // out. Each spans the full mask area in its other direction, so they overlap at the corners.
    // In the fixed inset case the window's rows 20 to 1800 are raised to 155 to 1935, so the top
    // mask ends at 154 and the bottom one starts at 1936.
    const PageEndCase cases[] = {
        {"a3 size 0", "cmyspool-a3", 0, {},
         fill_colour(0) + box(2424, 0, 3383, 4982) + box(0, 3183, 3383, 4982) + END_PAGE},
        {"a3 size 2", "cmyspool-a3", 2, {}, fill_colour(0) + box(0, 4843, 3383, 4982) + END_PAGE},
        {"a3 inset window", "cmyspool-a3", 0, {100, 200, 1000, 2000},
         fill_colour(0) + box(0, 0, 3383, 199) + box(0, 0, 99, 4982) + box(1001, 0, 3383, 4982) +
             box(0, 2001, 3383, 4982) + END_PAGE},
        {"wide page code 3", "cmyspool-wide", 3, {}, fill_colour(0) + box(0, 2400, 3023, 4799) + END_PAGE},
        {"copies200 size 0", "cmyspool-copies200", 0, {},
         fill_colour(0) + box(1600, 0, 2047, 3199) + box(0, 2048, 2047, 3199) + END_PAGE},
        {"small", "cmyspool-small", 0, {}, fill_colour(0) + box(0, 0, 1599, 134) + END_PAGE + END_JOB},
        {"fixed", "cmyspool-fixed", 0, {}, fill_colour(0) + box(0, 0, 1599, 134) + END_PAGE + END_JOB + zeros},
        {"fixed inset window", "cmyspool-fixed", 0, {10, 20, 1500, 1800},
         fill_colour(0) + box(0, 0, 1599, 154) + box(0, 0, 9, 1999) + box(1501, 0, 1599, 1999) +
             box(0, 1936, 1599, 1999) + END_PAGE + END_JOB + zeros},
        {"small window below the page", "cmyspool-small", 0, {0, -135, 1599, 1864}, fill_colour(0) + END_PAGE + END_JOB},
    };
    for (const PageEndCase& c : cases) {
        Module m(c.deliverable, {{3, c.page_code}});
        if (!c.clip.empty()) m.s.set_clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        EXPECT_EQ(m.s.begin_band(), 0) << c.what;
        // Drops the open bytes and anything sent so far, so that the next take() holds the page
        // end alone.
        m.take();
        // The host's copy count is 1 here, so 0 is returned: the page is finished and no redraw is
        // wanted.
        EXPECT_EQ(m.s.end_band(), 0) << c.what;
        EXPECT_EQ(m.take(), c.want) << c.what;
    }
}

// Copies by host redraw: a start packet between copies only, none between pages.
TEST(CmyspoolVector, CopiesRedrawThePage) {
    struct Case {
        const char* deliverable;
        uint8_t copies;
        int renderings;
    };
    // A count of 0 still gives one rendering. cmyspool-copies is redrawn like the others in this
    // mode, although its table row sets copies_command.
    for (const Case& c : {Case{"cmyspool-a3", 0, 1}, Case{"cmyspool-a3", 1, 1}, Case{"cmyspool-a3", 3, 3},
                          Case{"cmyspool-copies", 2, 2}, Case{"cmyspool-small", 3, 3}, Case{"cmyspool-fixed", 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.deliverable << " copies " << int(c.copies));
        const Device& d = device(c.deliverable);
        Module m(c.deliverable);
        m.take();
        m.copies(c.copies);
        Bytes page_end = fill_colour(0) + (d.one_size ? box(0, 0, 1599, 134) : box(2424, 0, 3383, 4982) +
                                                                                   box(0, 3183, 3383, 4982));
        if (d.name == "cmyspool-copies") page_end = fill_colour(0) + box(2400, 0, 3023, 4799) + box(0, 3024, 3023, 4799);
        page_end = page_end + END_PAGE;
        if (d.one_size) page_end = page_end + END_JOB;
        if (d.name == "cmyspool-fixed") page_end = page_end + Bytes(50, 0);
        const int dy = d.one_size ? 135 : 0;
        // No index is set here, so the fill index is still 0; not being -1, it wins and colour 0
        // is sent.
        const Bytes drawing = line_width(1) + fill_colour(0) + box(1, 2 + dy, 3, 4 + dy);
        Bytes want;
        for (int r = 0; r < c.renderings; ++r) {
            EXPECT_EQ(m.s.begin_band(), 0);
            m.s.fill_rect(1, 2, 3, 4);
            // A result of 1 asks the host to draw the same page again. With three copies the
            // results are 1, 1, 0.
            EXPECT_EQ(m.s.end_band(), r + 1 < c.renderings ? 1 : 0);
            want = want + drawing + page_end;
            if (r + 1 < c.renderings) want = want + START_PAGE;
        }
        // The count drops by one per rendering in a byte, so 0 wraps to 255. Either way it is used
        // up and has to be set again before the next page.
        EXPECT_EQ(m.copies_left(), c.copies == 0 ? 255 : 0);
        // The next page starts straight with its drawing.
        m.copies(1);
        m.s.begin_band();
        m.s.fill_rect(1, 2, 3, 4);
        m.s.end_band();
        want = want + drawing + page_end;
        EXPECT_EQ(m.take(), want);
    }
}

// No page is ended before the close. Closing normally, cmyspool-fixed sends nothing while the
// other two send the job end; on an abort cmyspool-fixed sends it as well.
TEST(CmyspoolVector, CloseEndsTheJob) {
    struct Case {
        const char* deliverable;
        uint16_t abort;
        Bytes want;
    };
    for (const Case& c : {Case{"cmyspool-a3", 0, END_JOB}, Case{"cmyspool-a3", 1, END_JOB},
                          Case{"cmyspool-small", 0, END_JOB}, Case{"cmyspool-fixed", 0, {}},
                          Case{"cmyspool-fixed", 1, END_JOB}}) {
        Module m(c.deliverable);
        m.take();
        EXPECT_EQ(m.s.close(c.abort), 0);
        EXPECT_EQ(m.take(), c.want) << c.deliverable << " abort " << c.abort;
    }
}

}  // namespace
