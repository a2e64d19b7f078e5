// The plotter's shared part and direct mode: options, open, the segment plotter
// against a reference of its rules, pen passes and copies, hatched rectangles.
#include <gtest/gtest.h>

#include "hpgl_support.h"

namespace {
using namespace hpgl;

// Opened in direct mode, the first pass begun, the set-up taken.
struct Direct : Plotter {
    // The options reach the base before open() runs, so what open() computes already reflects
    // them. begin_band() is what sends the paper set-up, so the take() has to come after it; a
    // test's own first take() then starts at the first pen selection.
    explicit Direct(std::vector<std::pair<uint16_t, uint16_t>> options = {}) : Plotter(std::move(options)) {
        open();
        s.begin_band();
        take();
    }
};

// Each list is played to the driver and to Reference side by side and the two texts must be
// identical. In the tie case the first segment leaves the pen at 100,0, which is 10 from both 90,0
// and 110,0, and the line is then started at its second end, 110,0.
TEST(HpglSegments, FollowTheReferenceRules) {
    struct Case {
        const char* name;
        // Not giving the option differs from giving 0: without it only exact meetings join, while
        // 0 allows a gap of 10 and 1 a gap of 20. The gap is tested on each axis separately, so dx
        // 5 with dy 11 lifts the pen at tolerance 10.
        int pen_width_option;  // -1: never given (tolerance 0)
        std::vector<Seg> segments;
    } cases[] = {
        {"tie starts at the second end", -1, {{0, 0, 100, 0, 0}, {90, 0, 110, 0, 0}}},
        {"start at the pen sends only the end", -1, {{0, 0, 100, 0, 0}, {100, 0, 100, 100, 0}}},
        {"gap equal to the tolerance joins", 0, {{0, 0, 100, 0, 0}, {110, 0, 200, 0, 0}}},
        {"gap one past the tolerance lifts", 0, {{0, 0, 100, 0, 0}, {111, 0, 200, 0, 0}}},
        {"dx within and dy not lifts", 0, {{0, 0, 100, 0, 0}, {105, 11, 200, 11, 0}}},
        {"tolerance 20", 1, {{0, 0, 100, 0, 0}, {120, 20, 200, 20, 0}, {221, 20, 300, 20, 0}}},
        {"tolerance 0 joins only exact meetings", -1, {{0, 0, 100, 0, 0}, {101, 0, 200, 0, 0}, {200, 0, 300, 5, 0}}},
        {"pen change forgets the position", 0, {{0, 0, 100, 0, 0}, {100, 0, 200, 0, 3}, {200, 0, 300, 0, 3}}},
        {"far end after a reset", -1, {{0, 0, 10000, 7400, 0}}},
        {"negative and extreme coordinates", 0,
         {{-32768, -32768, 32767, 32767, 1}, {32767, 32767, -5, 7, 1}, {-32000, -32000, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint16_t, uint16_t>> options;
        // A value of -1 must leave the option out altogether, because passing 0 would already turn
        // the tolerance on.
        if (c.pen_width_option >= 0) options.push_back({OPT_PEN_WIDTH, uint16_t(c.pen_width_option)});
        Direct p(options);
        Reference ref;
        ref.tolerance = c.pen_width_option < 0 ? 0 : c.pen_width_option == 0 ? 10 : 20;
        for (const Seg& g : c.segments) {
            // The driver takes its pen as state set before the segment, the reference as an
            // argument. Both need the same pen for every segment, since a change of pen also
            // forgets the position.
            p.pen(g.pen);
            p.segment(g.x1, g.y1, g.x2, g.y2);
            ref.segment(g.x1, g.y1, g.x2, g.y2, g.pen);
        }
        EXPECT_EQ(p.take(), ref.out) << c.name;
    }
}

TEST(HpglSegments, WorkedExamples) {
    Direct p;
    // Right after a pen selection there is no known position, and this line starts at its far end
    // 10000,7400 and finishes at 0,0. The next segment begins exactly there, so only its end is
    // appended to the open pen-down list, as ",5,5".
    p.segment(0, 0, 10000, 7400);
    EXPECT_EQ(p.take(), "PUSP1PU;PU10000,7400PD0,0");
    p.segment(0, 0, 5, 5);
    EXPECT_EQ(p.take(), ",5,5");
}

// Pen 8 is plotted with pen 7 and the work record keeps 7: a later pen 7
// primitive needs no pen change.
TEST(HpglSegments, WhitePenPlotsWithPenSeven) {
    // Outline mode is needed for white lines to be plotted at all. The stream numbers pens from 1,
    // so pen 7 shows as SP8; because the second segment causes no new selection, the position 10,0
    // is still known and only 20,0 is added.
    Direct p({{OPT_OUTLINE, 1}});
    p.pen(8);
    p.segment(0, 0, 10, 0);
    p.pen(7);
    p.segment(10, 0, 20, 0);
    EXPECT_EQ(p.take(), "PUSP8PU;PU0,0PD10,0,20,0");
}

// The b07 column follows the outline option alone, whereas b02 and b06 depend on spooling only
// while outline is off. b19 is 8 whenever spooling, and in direct mode goes from 2 to 10 when
// outline is on. Every other field must be the same in all four combinations.
TEST(HpglOpen, DriverInfoByMode) {
    struct Case {
        uint16_t spool, outline;
        uint8_t b02, b06, b07, b19;
    } cases[] = {{1, 0, 3, 1, 0, 8}, {1, 1, 5, 2, 1, 8}, {0, 0, 1, 0, 0, 2}, {0, 1, 5, 2, 1, 10}};
    for (const Case& c : cases) {
        Plotter p({{OPT_SPOOL, c.spool}, {OPT_OUTLINE, c.outline}});
        EXPECT_EQ(p.open(), 0);
        const DriverInfo d = p.s.info();
        SCOPED_TRACE("spool " + std::to_string(c.spool) + " outline " + std::to_string(c.outline));
        EXPECT_EQ(d.capabilities[1], c.b02);
        EXPECT_EQ(d.capabilities_5[1], c.b06);
        EXPECT_EQ(d.capabilities_5[2], c.b07);
        EXPECT_EQ(d.capabilities_b[0], c.b19);
        EXPECT_EQ(d.colour_model, 3);
        EXPECT_EQ(d.capabilities[0], 0);
        EXPECT_EQ(d.min_line_width, 10);
        EXPECT_EQ(d.resolution_scale, 85);
        EXPECT_EQ(d.capabilities_5[0], 0);
        EXPECT_EQ(d.capabilities_5[3], 0);
        EXPECT_EQ(d.capabilities_5[4], 0);
        EXPECT_EQ(d.capabilities_5[5], 1);
        EXPECT_EQ(d.row_format, 0);
        EXPECT_EQ(d.x_max, 10000);
        EXPECT_EQ(d.y_max, 7400);
        // Joining two fields with OR checks both at once: the result is 0 only if each of them is
        // 0.
        EXPECT_EQ(d.aux_x | d.aux_y, 0);
        EXPECT_EQ(d.aspect_x, 1);
        EXPECT_EQ(d.aspect_y, 1);
        EXPECT_EQ(d.device_class, 3);
        EXPECT_EQ(d.capabilities_b[1], 9);
        EXPECT_EQ(d.tone_steps, 0);
        EXPECT_EQ(d.band_top, 7400);
        EXPECT_EQ(d.band_bottom, 0);
        EXPECT_EQ(d.colour_count, 9);
        EXPECT_EQ(d.work_area_size, 0);
        EXPECT_EQ(d.work_area.offset | d.work_area.segment, 0);
        EXPECT_EQ(d.colour_red | d.colour_green, 0);
        // The info holds only a segment and offset for the palette, so the bytes have to be
        // fetched from the emulated machine's memory at the linear address.
        const uint8_t palette[27] = {28, 100, 100, 0, 100, 100, 213, 100, 100, 213, 100, 67, 170, 100,
                                     67, 106, 67,  100, 85, 100, 67,  0,   0,   0,   0,   0,   100};
        EXPECT_EQ(p.s.machine().read(emu::linear(d.palette.segment, d.palette.offset), 27),
                  std::vector<uint8_t>(palette, palette + 27));
        // Direct mode initialises the plotter at open; spool mode sends nothing yet.
        EXPECT_EQ(p.take(), c.spool ? "" : "INSPPU;");
    }
}

// One driver instance is opened three times with the speed option changed in between. If the bits
// of an earlier speed stayed set, the third open would give 0x0780 | 0x0618 = 0x0798 instead of
// 0x0618.
TEST(HpglOpen, ChannelParamsAreComputedAfreshAtEachOpen) {
    Plotter p;
    p.open();
    p.s.set_option(OPT_SPEED, 5);
    p.open();
    p.s.set_option(OPT_SPEED, 1);
    p.open();
    std::vector<std::array<uint16_t, 3>> params;
    // The channel log holds other kinds of call as well, so only the opens are collected, in the
    // order they happened.
    for (const auto& c : p.s.channel().calls())
        if (c.kind == emu::ChannelCall::open) params.push_back({c.params[0], c.params[1], c.params[2]});
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0], (std::array<uint16_t, 3>{1, 0x0600, 36}));
    EXPECT_EQ(params[1], (std::array<uint16_t, 3>{1, 0x0780, 36}));
    EXPECT_EQ(params[2], (std::array<uint16_t, 3>{1, 0x0618, 36}));
}

// Velocity shows in the text sent at open, paper only in the set-up sent by the first
// begin_band(). With no valid velocity no VS command is sent at all. Paper 1 has its corner at
// 380,110, so the far corner is 380 + 10000 = 10380 and 110 + 7400 = 7510.
TEST(HpglOpen, PaperAndVelocityReachTheStream) {
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> options;
        std::string at_open, setup;
    } cases[] = {
        {{}, "INSPPU;", SETUP_PAPER_0},
        {{{OPT_PAPER, 1}}, "INSPPU;", "IP380,110,10380,7510;SCIW380,110,380,110;SC0,10000,0,7400;"},
        {{{OPT_VELOCITY, 2}}, "INSPPU;VS20", SETUP_PAPER_0},
        {{{OPT_VELOCITY, 4}}, "INSPPU;VS5", SETUP_PAPER_0},
        // Values outside the tables leave the previous setting.
        {{{OPT_PAPER, 1}, {OPT_PAPER, 2}, {OPT_VELOCITY, 1}, {OPT_VELOCITY, 5}}, "INSPPU;VS30",
         "IP380,110,10380,7510;SCIW380,110,380,110;SC0,10000,0,7400;"},
        {{{OPT_PAPER, 0xFFFF}, {OPT_VELOCITY, 0x8000}, {OPT_SPEED, 6}}, "INSPPU;", SETUP_PAPER_0},
    };
    // The options of a case are applied in list order, which is how an invalid value can follow a
    // valid one: velocity 1 and then 5 still gives VS30.
    for (const Case& c : cases) {
        Plotter p(c.options);
        p.open();
        EXPECT_EQ(p.take(), c.at_open);
        EXPECT_EQ(p.s.begin_band(), 2);
        EXPECT_EQ(p.take(), c.setup);
    }
}

// An unset option and 0 give the same line width of 10, although they differ in joining tolerance.
// The two-value cases check that an invalid value keeps the one before it: 1 followed by 2 stays
// at 20.
TEST(HpglOpen, PenWidthOptionSetsLineWidthAndTolerance) {
    struct Case {
        std::vector<uint16_t> values;
        uint8_t min_line_width;
    } cases[] = {{{}, 10}, {{0}, 10}, {{1}, 20}, {{1, 2}, 20}, {{0, 0xFFFF}, 10}};
    for (const Case& c : cases) {
        Plotter p;
        for (uint16_t v : c.values) p.s.set_option(OPT_PEN_WIDTH, v);
        p.open();
        EXPECT_EQ(p.s.info().min_line_width, c.min_line_width);
    }
    // Option numbers above 6, compared unsigned, are ignored.
    Plotter p({{0xFFFF, 1}, {7, 1}});
    p.open();
    EXPECT_EQ(p.take(), "INSPPU;");
}

TEST(HpglDirect, ClipWindowIsSentInPlotterUnits) {
    Plotter p({{OPT_PAPER, 1}});
    p.open();
    // The window goes out as part of the set-up, so it must be set before begin_band(). Paper 1
    // shifts it by its corner: 10 + 380 = 390, 20 + 110 = 130, 5000 + 380 = 5380 and 6000 + 110 =
    // 6110.
    p.s.set_clip(10, 20, 5000, 6000);
    p.take();
    p.s.begin_band();
    EXPECT_EQ(p.take(), "IP380,110,10380,7510;SCIW390,130,5380,6110;SC0,10000,0,7400;");
}

// The host's side of the pen passes: after each begin_band it draws the pass
// pen's primitives and names the next pen it still needs.
TEST(HpglDirect, PenPassesAndCopies) {
    struct Pass {
        uint8_t next_pen;  // written into +0x22 by the host; 0xFF none
        // begin is 2 on the first pass of a copy, when the set-up is sent, and 0 on the later
        // ones. end is 1 as long as another pen or another copy is to come, and 0 when the plot is
        // done.
        uint16_t begin, end;
        std::string sent;
    };
    // The text is the same in every pass because each pass selects its pen anew and so forgets the
    // position. Otherwise the pen, left at 100,0, would start the segment from that end.
    const std::string seg = "PU0,0PD100,0";
    struct Case {
        const char* name;
        uint8_t copies;
        std::vector<Pass> passes;
    } cases[] = {
        {"one pass", 1, {{0xFF, 2, 0, SETUP_PAPER_0 + "PUSP1PU;" + seg + "PUSP;"}}},
        {"pens 0, 1, 2, two copies",
         2,
         {{1, 2, 1, SETUP_PAPER_0 + "PUSP1PU;" + seg},
          {2, 0, 1, "PUSP2PU;" + seg},
          {0xFF, 0, 1, "PUSP3PU;" + seg + "PUSP;"},
          {1, 2, 1, SETUP_PAPER_0 + "PUSP1PU;" + seg},
          {2, 0, 1, "PUSP2PU;" + seg},
          {0xFF, 0, 0, "PUSP3PU;" + seg + "PUSP;"}}},
        {"copies 0 plots one copy", 0, {{0xFF, 2, 0, SETUP_PAPER_0 + "PUSP1PU;" + seg + "PUSP;"}}},
    };
    for (const Case& c : cases) {
        Plotter p;
        p.open();
        p.take();
        p.copies(c.copies);
        // Every copy starts with pen 0, whether or not the host has named a pen yet.
        uint8_t expected_pen = 0;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const Pass& pass = c.passes[i];
            SCOPED_TRACE(std::string(c.name) + ", pass " + std::to_string(i));
            EXPECT_EQ(p.s.info().colour_green, expected_pen);
            EXPECT_EQ(p.s.begin_band(), pass.begin);
            // begin_band() resets the request to 0xFF, so a host that names no further pen ends
            // the copy with this pass.
            EXPECT_EQ(p.s.info().colour_blue, 0xFF);
            // No pen() call is made here, yet the second pass sends SP2: the driver has already
            // put the pass's pen into the info when the previous band ended.
            p.segment(0, 0, 100, 0);
            p.next_pen(pass.next_pen);
            EXPECT_EQ(p.s.end_band(), pass.end);
            EXPECT_EQ(p.take(), pass.sent);
            const DriverInfo d = p.s.info();
            // After the last pen the pass pen goes back to 0, ready for the next copy.
            expected_pen = pass.next_pen == 0xFF ? 0 : pass.next_pen;
            EXPECT_EQ(d.colour_green, expected_pen);
            EXPECT_EQ(d.colour_red, expected_pen);
            if (pass.next_pen == 0xFF) EXPECT_EQ(d.colour_blue, 0);
        }
    }
}

TEST(HpglDirect, CloseEndsThePlotWhateverTheAbort) {
    // The abort flag changes nothing in the text sent to the plotter; it is only handed on to the
    // channel's close in bx.
    for (uint16_t abort : {0, 1}) {
        Plotter p;
        p.open();
        p.take();
        EXPECT_EQ(p.s.close(abort), 0);
        EXPECT_EQ(p.take(), "PUSPIN;");
        EXPECT_EQ(p.s.channel().calls().back().kind, emu::ChannelCall::close);
        EXPECT_EQ(p.s.channel().calls().back().bx, abort);
    }
}

// A rectangle's hatch lines and outline as the segments the plotter gets.
std::vector<Seg> rect_segments(int16_t xl, int16_t yl, int16_t xr, int16_t yh, std::vector<int16_t> hatch, uint8_t pen) {
    // The order counts, because streams are compared as text and each segment's starting end
    // depends on where the last one finished. Hatch lines come first from the bottom up, then the
    // bottom, right, top and left edges.
    std::vector<Seg> s;
    for (int16_t y : hatch) s.push_back({xl, y, xr, y, pen});
    s.push_back({xl, yl, xr, yl, pen});
    s.push_back({xr, yl, xr, yh, pen});
    s.push_back({xr, yh, xl, yh, pen});
    s.push_back({xl, yh, xl, yl, pen});
    return s;
}

TEST(HpglDirect, RectanglesHatchAndOutline) {
    struct Case {
        const char* name;
        int16_t xl, yl, xr, yh;
        uint8_t pen;
        uint16_t outline;
        bool drawn;
        // Rows start at the lower y and go up by 10 while strictly below the upper y, so 0..25
        // gives 0, 10, 20 but 0..20 gives only 0, 10. From 32760 the next row would be 32770, past
        // the 16-bit limit, so hatching must stop there rather than wrap to a negative y.
        std::vector<int16_t> hatch;
    } cases[] = {
        {"0..25 at width 10", 0, 0, 100, 25, 0, 0, true, {0, 10, 20}},
        {"yl = yh: outline only", 0, 5, 100, 5, 0, 0, true, {}},
        {"yl > yh hatches from the lower", 0, 25, 100, 0, 2, 0, true, {0, 10, 20}},
        {"a row exactly at the top gets no line", 0, 0, 100, 20, 0, 0, true, {0, 10}},
        {"outline mode: outline only", 0, 0, 100, 25, 0, 1, true, {}},
        {"pen 8: not drawn", 0, 0, 100, 25, 8, 0, false, {}},
        {"pen 8 in outline mode: outline with pen 7", 0, 0, 100, 25, 8, 1, true, {}},
        {"reaching y 32767 ends", 0, 32750, 100, 32767, 0, 0, true, {32750, 32760}},
    };
    for (const Case& c : cases) {
        Direct p({{OPT_OUTLINE, c.outline}});
        p.pen(c.pen);
        p.s.fill_rect(c.xl, c.yl, c.xr, c.yh);
        // The segments carry the case's own pen, even 8, so turning it into pen 7 is left to the
        // reference. If nothing is to be drawn, the reference stays empty and so must the stream.
        Reference ref;
        if (c.drawn)
            for (const Seg& g : rect_segments(c.xl, c.yl, c.xr, c.yh, c.hatch, c.pen)) ref.segment(g.x1, g.y1, g.x2, g.y2, g.pen);
        EXPECT_EQ(p.take(), ref.out) << c.name;
    }
}

// With the pen width's tolerance the hatch is one back-and-forth pen-down list.
TEST(HpglDirect, HatchWithinTheToleranceIsOnePenDownList) {
    // From 100,0 the next row's nearer end is 100,10, a gap of 10, so it joins; the same happens
    // at 0,20. The bottom edge is 20 away from 100,20 and needs a lift, and so does the right
    // edge, whose nearer end is 100 away from 0,0.
    Direct p({{OPT_PEN_WIDTH, 0}});
    p.s.fill_rect(0, 0, 100, 25);
    EXPECT_EQ(p.take(), "PUSP1PU;PU0,0PD100,0,100,10,0,10,0,20,100,20PU100,0PD0,0PU100,0PD100,25,0,25,0,0");
}

TEST(HpglDirect, PrimitivesByPenAndOutlineMode) {
    struct Case {
        const char* name;
        uint8_t pen;
        uint16_t outline;
        int primitive;  // 0 polyline, 1 closed polyline, 2 polyline closed = 2, 3 polygon, 4 span
        // Pens are given here as plotted, so white input appears as 7. A white polygon keeps its
        // outline even without outline mode, unlike white polylines and spans, which are then
        // dropped.
        std::vector<Seg> plotted;
    } cases[] = {
        {"polyline", 1, 0, 0, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}}},
        {"closed polyline", 1, 0, 1, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 0, 1}}},
        {"closed = 2 is drawn open", 1, 0, 2, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}}},
        {"white polyline dropped", 8, 0, 0, {}},
        {"white polyline in outline mode", 8, 1, 0, {{0, 0, 10, 0, 7}, {10, 0, 10, 10, 7}}},
        {"polygon closed", 1, 0, 3, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 0, 1}}},
        {"white polygon outline with pen 7", 8, 0, 3, {{0, 0, 10, 0, 7}, {10, 0, 10, 10, 7}, {10, 10, 0, 0, 7}}},
        {"span", 4, 0, 4, {{0, 7, 10, 7, 4}}},
        {"white span dropped", 8, 0, 4, {}},
        {"white span in outline mode", 8, 1, 4, {{0, 7, 10, 7, 7}}},
    };
    const std::vector<Point> tri = {{0, 0}, {10, 0}, {10, 10}};
    for (const Case& c : cases) {
        Direct p({{OPT_OUTLINE, c.outline}});
        p.pen(c.pen);
        switch (c.primitive) {
            case 0: p.s.draw_polyline(tri, false); break;
            case 1: p.s.draw_polyline(tri, true); break;
            case 2: {
                // The bool parameter of the wrapper cannot carry a 2, so the entry is called
                // directly with three points laid out as little-endian 16-bit pairs: 0,0, then
                // 10,0, then 10,10.
                const emu::HostBuffer b = p.s.host().put({0, 0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 0});
                p.s.call(slot::draw_polyline, {3, b.offset, b.segment, 2});
                break;
            }
            case 3: p.s.fill_polygon(tri); break;
            case 4: p.s.draw_span(0, 10, 7); break;
        }
        Reference ref;
        for (const Seg& g : c.plotted) ref.segment(g.x1, g.y1, g.x2, g.y2, g.pen);
        EXPECT_EQ(p.take(), ref.out) << c.name;
    }
}

// A count of 0 reads nothing (a closed list would read before it), nor does one
// whose points could not lie in the list's segment; toggle_path sends nothing.
TEST(HpglDirect, EmptyListsAndPathsSendNothing) {
    Direct p;
    const emu::HostBuffer b = p.s.host().allocate(4);
    // A point takes four bytes, so 16384 points need 65536 bytes, a size that wraps to 0 in 16
    // bits. The buffer itself has room for just one point.
    for (uint16_t n : {0, 65533, 65535, 16384}) {  // none of these lists fits a segment after the first
        p.s.call(slot::draw_polyline, {n, b.offset, b.segment, 1});
        p.s.call(slot::fill_polygon, {n, b.offset, b.segment});
    }
    p.s.toggle_path();
    p.s.toggle_path();
    EXPECT_EQ(p.take(), "");
}

}  // namespace
