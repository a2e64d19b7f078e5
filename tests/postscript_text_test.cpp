// The postscript module's page program as exact text: prolog, page end, copies,
// every drawing operator and the state cache between them.
#include <gtest/gtest.h>

#include <functional>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "stream_text.h"

namespace {
using emu::DriverSession;
using emu::Point;

// The part of the prolog that no host setting changes; prolog_box gives the part after it. l0 to
// l7 are the dash arrays that line styles 0 to 7 refer to by name. BX takes x0 y0 x1 y1 and builds
// the closed path (x0,y0), (x0,y1), (x1,y1), (x1,y0). fitimage shrinks the clip area by 5 at its
// edges, centres the picture in it and scales by the smaller of the two ratios, so the proportions
// survive. The text ends with a save, a begin and a gsave still open, which PAGE_END has to undo.
const std::string PROLOG_FIXED =
    "save\r\n"
    "statusdict /waittimeout get 1800 lt { statusdict /waittimeout 1800 put } if\r\n"
    "/QZdict 35 dict def\r\nQZdict begin\r\n"
    "  /l0 [] def\r\n  /l1 [6 3] def\r\n  /l2 [8 3] def\r\n  /l3 [3 3] def\r\n  /l4 [10 3] def\r\n  /l5 [8 3 3 3] "
    "def\r\n  /l6 [8 3 3 3 3 3] def\r\n  /l7 [6 3 6 3 3 3] def\r\n"
    "  /M /moveto load def\r\n  /L /lineto load def\r\n  /S /stroke load def\r\n  /SG /setgray load def\r\n  /EF "
    "/eofill load def\r\n  /CP /closepath load def\r\n  /BX { 3 index 3 index M 4 -1 roll 1 index L \r\n  1 index "
    "exch L exch L CP } bind def\r\n"
    "  /ed {exch def} def\r\n  /fitimage { /ury ed /urx ed /lly ed /llx ed\r\n  newpath clippath pathbbox\r\n  5 "
    "sub /iury ed 5 sub /iurx ed\r\n  5 add /illy ed 5 add /illx ed\r\n"
    "  iurx illx add 2 div \r\n  iury illy add 2 div translate\r\n  iurx illx sub iury illy sub \r\n  ury lly sub "
    "div exch urx llx sub div\r\n"
    "  2 copy gt {exch} if pop dup scale\r\n  urx llx add -2 div ury lly add -2 div \r\n  translate newpath } bind "
    "def\r\n"
    "end\r\nQZdict begin\r\ngsave\r\n"
    "90 rotate\r\nnewpath 0 setlinejoin 0 setlinecap 8 setmiterlimit\r\n";

// The box, written as "x0 y0 x1 y1", goes out twice: fitimage scales by it, then BX turns it into
// the clip path. The clip comes second because its coordinates are meant in the system fitimage
// sets up.
std::string prolog_box(const std::string& box) {
    return box + " fitimage\r\nnewpath " + box + " BX clip newpath\r\n";
}

// Undoes the prolog in reverse order: grestore for its gsave, end for QZdict begin, restore for
// the opening save. The restore also discards what the page defined, such as the ellipse
// procedure.
const std::string PAGE_END = "showpage\r\ngrestore\r\nend\r\nrestore\r\n";

// The operands are x y xrad yrad startangle endangle rot, taken off the stack from the last one
// back, which leaves x y for translate. The matrix is put back before the procedure returns, so
// the S that follows strokes with an even line width instead of one stretched by xrad and yrad.
const std::string ELLIPSE_PROC =
    " /ellipsedict 15 dict def ellipsedict /mtrx matrix put\r\n /ellipse { ellipsedict begin /rot exch def\r\n "
    "/endangle exch def /startangle exch def /yrad exch def\r\n /xrad exch def /savematrix mtrx currentmatrix def\r\n "
    "translate rot rotate xrad yrad scale 0 0 1 startangle endangle arc savematrix setmatrix end  } def\r\n";

// An opened module with the host fields written as a host would.
struct Ps {
    DriverSession s{driver_path("postscript")};
    // Width 1 and style 0 match the state a page starts from, so a case that leaves the line alone
    // sees no setlinewidth or setdash in its text.
    Ps() {
        s.open();
        line(1, 0);
    }
    // The grey cases set the red field alone. Writing the field sends nothing; the SG line appears
    // with the next drawing call that finds the level changed.
    void grey(uint8_t level) { s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), level); }
    void line(int16_t width, uint8_t style) {
        s.write_info_field<int16_t>(offsetof(DriverInfo, line_width), width);
        s.write_info_field<uint8_t>(offsetof(DriverInfo, line_style), style);
    }
    void copies(uint8_t n) { s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), n); }
    // Taking the stream also empties it, so a take returns what was written since the one before.
    std::string take() { return text(s.channel().take_stream()); }
    // What the calls write inside a page, after its prolog.
    std::string in_page(const std::function<void(Ps&)>& calls) {
        // The begin_band writes the prolog and the first take drops it. The page is not ended
        // here: a case that wants the page end in its text calls end_band itself.
        s.begin_band();
        take();
        calls(*this);
        return take();
    }
};

std::vector<Point> line_of(int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.push_back({int16_t(i), int16_t(2 * i)});
    return p;
}

TEST(PostscriptText, OpenPublishesDriverInfoAndWritesNothing) {
    DriverSession s(driver_path("postscript"));
    EXPECT_EQ(s.open(), 0);
    EXPECT_TRUE(s.channel().stream().empty());
    const DriverInfo d = s.info();
    EXPECT_EQ(d.colour_model, 2);
    EXPECT_EQ(d.capabilities[0], 1);
    EXPECT_EQ(d.capabilities[1], 5);
    EXPECT_EQ(d.min_line_width, 1);
    EXPECT_EQ(d.resolution_scale, 16);
    const uint8_t caps5[6] = {3, 1, 0, 2, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.capabilities_5[i], caps5[i]) << "+0x0" << 5 + i;
    EXPECT_EQ(d.row_format, 0);
    EXPECT_EQ(d.x_max, 2999);
    EXPECT_EQ(d.y_max, 1999);
    EXPECT_EQ(d.aspect_x, 1);
    EXPECT_EQ(d.aspect_y, 1);
    EXPECT_EQ(d.device_class, 2);
    EXPECT_EQ(d.capabilities_b[0], 72);
    EXPECT_EQ(d.capabilities_b[1], 255);
    EXPECT_EQ(d.tone_steps, 25);
    // The single band runs from y_max down to 0, so it covers the whole page; PrologAndPageEnd
    // relies on this when it expects end_band to return 0.
    EXPECT_EQ(d.band_top, 1999);
    EXPECT_EQ(d.band_bottom, 0);
    EXPECT_EQ(d.colour_count, 0);
    // The OR is zero only if offset and segment are both zero, so one check covers a null far
    // pointer.
    EXPECT_EQ(d.palette.offset | d.palette.segment, 0);
    EXPECT_EQ(d.work_area_size, 3000);
    EXPECT_EQ(d.work_area.segment, s.host().data_segment());
    const auto& open = s.channel().calls().at(0);
    EXPECT_EQ(open.params[0], 1);
    EXPECT_EQ(open.params[1], 0x060C);
    EXPECT_EQ(open.params[2], 36);
}

TEST(PostscriptText, SpeedOption) {
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> options;
        uint16_t line_word;
    } cases[] = {
        {{{1, 5}}, 0x0780},
        {{{1, 3}, {1, 6}}, 0x0660},  // 6 is no speed: the previous one stays
        {{{2, 4}}, 0x060C},
    };
    for (const Case& c : cases) {
        DriverSession s(driver_path("postscript"));
        // Options go in before the open, because the channel call that carries the line word is
        // made during it. Option 2 in the last case leaves 0x060C, the same word as an open
        // without options.
        for (auto [number, value] : c.options) s.set_option(number, value);
        s.open();
        EXPECT_EQ(s.channel().calls().at(0).params[1], c.line_word);
    }
}

TEST(PostscriptText, PrologAndPageEnd) {
    Ps p;
    // With a count of 1 there is no /#copies line, so the page end is PAGE_END alone.
    p.copies(1);
    EXPECT_EQ(p.s.begin_band(), 0);
    EXPECT_EQ(p.take(), PROLOG_FIXED + prolog_box("0 0 2999 1999"));
    EXPECT_EQ(p.s.end_band(), 0) << "every page is one pass";
    EXPECT_EQ(p.take(), PAGE_END);
    EXPECT_EQ(p.s.info().copies, 1);
}

TEST(PostscriptText, CopiesLine) {
    const struct {
        uint8_t copies;
        std::string end;
        // The count the module leaves in the info record: a count it has handed to the printer as
        // /#copies drops to 0, while 1 and 0 stay as they were.
        uint8_t after;
    } cases[] = {
        {3, "/#copies 3 def\r\n" + PAGE_END, 0},
        {2, "/#copies 2 def\r\n" + PAGE_END, 0},
        {1, PAGE_END, 1},
        {0, PAGE_END, 0},
    };
    for (const auto& c : cases) {
        Ps p;
        p.copies(c.copies);
        p.s.begin_band();
        p.take();
        p.s.end_band();
        EXPECT_EQ(p.take(), c.end) << int(c.copies);
        EXPECT_EQ(p.s.info().copies, c.after);
    }
}

TEST(PostscriptText, PictureBox) {
    const struct {
        // Either step may be left empty; an empty std::function tests as false, which the loop
        // checks before calling it. The moment matters: a box set before the open keeps its lower
        // corner, but the open puts 2999 1999 back as the upper one.
        std::function<void(DriverSession&)> before_open, after_open;
        std::string first_page, second_page;
    } cases[] = {
        {{}, [](DriverSession& s) { s.set_clip(-10, -10, 5000, 5000); }, "0 0 2999 1999", "0 0 2999 1999"},
        {{}, [](DriverSession& s) { s.set_clip(100, 200, 300, 400); }, "100 200 300 400", "100 200 300 400"},
        {[](DriverSession& s) { s.set_clip(100, 50, 500, 400); }, {}, "100 50 2999 1999", "100 50 2999 1999"},
        // A box with no width or no height keeps the previous one.
        {{}, [](DriverSession& s) {
             // This box is accepted and must outlast the three calls after it. 100 to 100 has no
             // width, 2999 to 5000 is cut at 2999 and has none left, and 1999 to 1999 has no
             // height.
             s.set_clip(10, 20, 30, 40);
             s.set_clip(100, 20, 100, 500);
             s.set_clip(2999, 0, 5000, 100);
             s.set_clip(0, 1999, 10, 1999);
         },
         "10 20 30 40", "10 20 30 40"},
    };
    for (const auto& c : cases) {
        DriverSession s(driver_path("postscript"));
        if (c.before_open) c.before_open(s);
        s.open();
        if (c.after_open) c.after_open(s);
        s.begin_band();
        s.set_clip(1, 2, 3, 4);  // fixed by the prolog: only the next page sees it
        s.end_band();
        s.begin_band();
        const std::string all = text(s.channel().stream());
        // The two pages are searched for as one run of text, so nothing may come between the first
        // page's end and the second prolog. The box 1 2 3 4, set in the middle of page one, shows
        // up in page two.
        EXPECT_NE(all.find(PROLOG_FIXED + prolog_box(c.first_page) + PAGE_END + PROLOG_FIXED + prolog_box("1 2 3 4")),
                  std::string::npos)
            << c.first_page;
    }
}

TEST(PostscriptText, Close) {
    // The value 7 shows that a non-zero argument other than 1 also counts as an abort, and that
    // the channel's close receives the number unchanged.
    for (uint16_t abort : {0, 1, 7}) {
        Ps p;
        p.take();
        EXPECT_EQ(p.s.close(abort), 0);
        EXPECT_EQ(p.take(), abort ? "\x03" : "");
        const auto& calls = p.s.channel().calls();
        // An ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, emu::ChannelCall::close);
        EXPECT_EQ(calls.back().bx, abort);
    }
}

// The calls run on a freshly opened module just after the prolog, and expected is the complete
// text they write. The name also becomes the test's name once its punctuation is replaced.
struct OperatorCase {
    const char* name;
    std::function<void(Ps&)> calls;
    std::string expected;
};

std::string point_text(int n) {
    std::string t = "0 0 M ";
    for (int i = 1; i < n; ++i) {
        t += std::to_string(i) + " " + std::to_string(2 * i) + " L ";
        // A line break follows the points with index 17 and 33. For 40 points that gives lines of
        // 18, 16 and 6 points, the last one ending in the operator.
        if (i == 17 || i == 33) t += "\r\n";
    }
    return t;
}

// The cases share no state, so their order is free. The array has to stay below PAGE_END and
// ELLIPSE_PROC, because its initialisers copy those strings and objects in one source file are
// constructed from top to bottom.
const OperatorCase OPERATORS[] = {
    {"span, first primitive", [](Ps& p) { p.s.draw_span(10, 20, 5); }, "10 5 M 20 5 L S\r\n"},
    {"white, twice", [](Ps& p) {
         // Level 255 is written as 1.0, without the leading space and three decimals of the other
         // levels. The second rectangle finds the level unchanged and sends no SG.
         p.grey(255);
         p.s.fill_rect(1, 2, 3, 4);
         p.s.fill_rect(1, 2, 3, 4);
     },
     "1.0 SG\r\n1 2 3 4 BX EF\r\n1 2 3 4 BX EF\r\n"},
    {"grey levels", [](Ps& p) {
         // The level is divided by 255 and cut, not rounded, to three decimals: 128 gives 0.50196,
         // written 0.501, and 254 gives 0.99607, written 0.996. Level 0 needs its own SG here
         // because 254 came before it.
         for (uint8_t g : {128, 1, 254, 0}) {
             p.grey(g);
             p.s.fill_rect(0, 0, 1, 1);
         }
     },
     " 0.501 SG\r\n0 0 1 1 BX EF\r\n 0.003 SG\r\n0 0 1 1 BX EF\r\n 0.996 SG\r\n0 0 1 1 BX EF\r\n 0.000 SG\r\n"
     "0 0 1 1 BX EF\r\n"},
    {"width 3, style 5", [](Ps& p) {
         // The dash array is multiplied by the width when the printer runs the text: l5 is [8 3 3
         // 3], so width 3 makes it 24 9 9 9. The number before array has to equal the entries in
         // the named array, here 4.
         p.line(3, 5);
         p.s.draw_polyline({{10, 20}, {30, 40}}, false);
     },
     "3 setlinewidth\r\nl5 { 3 mul } forall 4 array astore  0 setdash\r\n10 20 M 30 40 L S\r\n"},
    {"scaled dash lengths", [](Ps& p) {
         // The width stays 2 between the two lines, so the second sends its dash alone. l1 has two
         // entries and l7 six, hence 2 array and 6 array.
         p.line(2, 1);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
         p.line(2, 7);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "2 setlinewidth\r\nl1 { 2 mul } forall 2 array astore  0 setdash\r\n0 0 M 1 1 L S\r\n"
     "l7 { 2 mul } forall 6 array astore  0 setdash\r\n0 0 M 1 1 L S\r\n"},
    {"width 1, style 3", [](Ps& p) {
         // Width 1 is what the page starts with, so no setlinewidth appears, and the dash array is
         // used without a scaling loop.
         p.line(1, 3);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "l3  0 setdash\r\n0 0 M 1 1 L S\r\n"},
    {"width 2, style 0", [](Ps& p) {
         // A new width sends the dash again even though style 0 was already in force. l0 is empty,
         // so there is nothing to scale.
         p.line(2, 0);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "2 setlinewidth\r\nl0  0 setdash\r\n0 0 M 1 1 L S\r\n"},
    {"same line twice", [](Ps& p) {
         p.line(4, 2);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "4 setlinewidth\r\nl2 { 4 mul } forall 2 array astore  0 setdash\r\n0 0 M 1 1 L S\r\n0 0 M 1 1 L S\r\n"},
    {"span after a wide dashed line", [](Ps& p) {
         // A span is drawn solid with width 1 whatever the host's line fields say, so the wide
         // dashed state must be reset first. The arguments are x0, x1, y: 5, 6, 7 gives 5 7 M 6 7
         // L.
         p.line(3, 1);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
         p.s.draw_span(5, 6, 7);
     },
     "3 setlinewidth\r\nl1 { 3 mul } forall 2 array astore  0 setdash\r\n0 0 M 1 1 L S\r\n"
     "1 setlinewidth\r\nl0  0 setdash\r\n5 7 M 6 7 L S\r\n"},
    {"style outside 0..7 is solid", [](Ps& p) {
         // Style 9 counts as style 0, which together with width 1 is the starting state, so the
         // first line sends no setup. Style 200 becomes l0 as well, sent because the width
         // changed.
         p.line(1, 9);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
         p.line(2, 200);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "0 0 M 1 1 L S\r\n2 setlinewidth\r\nl0  0 setdash\r\n0 0 M 1 1 L S\r\n"},
    {"width below 1 keeps dashes unscaled", [](Ps& p) {
         // Widths 0 and -3 go out as they are. Scaling the dashes by them would give zero or
         // negative lengths, so the arrays are named unscaled.
         p.line(0, 2);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
         p.line(-3, 6);
         p.s.draw_polyline({{0, 0}, {1, 1}}, false);
     },
     "0 setlinewidth\r\nl2  0 setdash\r\n0 0 M 1 1 L S\r\n-3 setlinewidth\r\nl6  0 setdash\r\n0 0 M 1 1 L S\r\n"},
    {"polyline of 40 points", [](Ps& p) { p.s.draw_polyline(line_of(40), false); }, point_text(40) + "S\r\n"},
    {"polyline of one point", [](Ps& p) { p.s.draw_polyline({{7, 8}}, false); }, "7 8 M S\r\n"},
    {"closed polyline", [](Ps& p) { p.s.draw_polyline({{1, 2}, {3, -4}, {5, 6}}, true); },
     "1 2 M 3 -4 L 5 6 L CP S\r\n"},
    {"polyline and polygon of count 0 or less", [](Ps& p) {
         // Raw calls, so that the count can be a value the point-list helpers cannot produce:
         // uint16_t(-1) is 0xFFFF, which has to be read as a signed -1. No points are written, but
         // the closing operators still are, with CP where the fourth word is 1.
         p.s.call(11, {0, 0, 0, 1});
         p.s.call(11, {uint16_t(-1), 0, 0, 0});
         p.s.call(13, {0, 0, 0});
         p.s.call(13, {uint16_t(-5), 0, 0});
     },
     "CP S\r\nS\r\nEF\r\nEF\r\n"},
    {"polygon", [](Ps& p) { p.s.fill_polygon({{0, 0}, {10, 0}, {10, 10}}); }, "0 0 M 10 0 L 10 10 L EF\r\n"},
    {"compound path", [](Ps& p) {
         // Between the two toggles a polygon ends in CP instead of EF, so the outlines gather in
         // one path, and the second toggle writes the EF that fills it. The grey change in the
         // middle therefore applies to the whole path, since PostScript fills with the level
         // current at the fill.
         p.s.toggle_path();
         p.s.fill_polygon({{0, 0}, {9, 0}, {9, 9}});
         p.grey(128);
         p.s.fill_polygon({{1, 1}, {2, 1}, {2, 2}});
         p.s.fill_polygon({{3, 3}, {4, 3}, {4, 4}});
         p.s.toggle_path();
         p.s.fill_polygon({{0, 0}, {1, 0}, {1, 1}});
     },
     "0 0 M 9 0 L 9 9 L CP\r\n 0.501 SG\r\n1 1 M 2 1 L 2 2 L CP\r\n3 3 M 4 3 L 4 4 L CP\r\n EF\r\n"
     "0 0 M 1 0 L 1 1 L EF\r\n"},
    {"rectangle", [](Ps& p) { p.s.fill_rect(-1, 2, 3000, 4); }, "-1 2 3000 4 BX EF\r\n"},
    {"circle arc", [](Ps& p) { p.s.draw_arc(100, 200, 50, 50, -5, 900, 0); }, "100 200 50 -0.5 90.0 arc S\r\n"},
    {"circle arc turned by its rotation", [](Ps& p) { p.s.draw_arc(100, 200, 50, 50, 0, 900, -15); },
     "100 200 50 -1.5 88.5 arc S\r\n"},
    {"ellipse arc, procedure once", [](Ps& p) {
         // Angles are in tenths of a degree, and -7 must keep its sign as -0.7. Unequal radii need
         // the ellipse procedure, which goes out after the line setup and before its first use;
         // the second arc reuses it. With equal radii, as in the case above, the rotation is added
         // to both angles instead.
         p.line(2, 0);
         p.s.draw_arc(100, 200, 50, 30, 0, 900, 450);
         p.s.draw_arc(100, 200, 50, 30, 3600, -3600, -7);
     },
     "2 setlinewidth\r\nl0  0 setdash\r\n" + ELLIPSE_PROC + "100 200 50 30 0.0 90.0 45.0 ellipse S\r\n"
         "100 200 50 30 360.0 -360.0 -0.7 ellipse S\r\n"},
    {"filled circle ignores rotation", [](Ps& p) { p.s.fill_ellipse(100, 200, 50, 50, 450); },
     "100 200 50 0.0 360.0 arc EF\r\n"},
    {"filled ellipse", [](Ps& p) { p.s.fill_ellipse(100, 200, 50, 20, 300); },
     ELLIPSE_PROC + "100 200 50 20 0.0 360.0 30.0 ellipse EF\r\n"},
    {"circle pie", [](Ps& p) { p.s.fill_pie(100, 200, 50, 50, 0, 900, 100); },
     "100 200 M\r\n100 200 50 10.0 100.0 arc CP EF\r\n"},
    {"ellipse pie", [](Ps& p) { p.s.fill_pie(100, 200, 50, 40, 0, 900, 100); },
     "100 200 M\r\n" + ELLIPSE_PROC + "100 200 50 40 0.0 90.0 10.0 ellipse CP EF\r\n"},
    {"image of 3 rows", [](Ps& p) {
         // The rows are rounded up to an even 4 by sending the first one twice, and the fourth
         // image_row has no effect because the image is complete after three. The origin is 138 -
         // 30 + 1 = 109. Colours become grey as 30, 59 and 11 percent of red, green and blue, cut
         // to a whole number: pure red is 76, or 4C, and 10 20 30 is 18, or 12.
         p.s.begin_image({10, 138, 2, 3, 20, 30});
         p.s.image_row({255, 0, 0, 0, 255, 0});
         p.s.image_row({0, 0, 255, 255, 255, 255});
         p.s.image_row({10, 20, 30, 0, 0, 0});
         p.s.image_row({1, 1, 1, 1, 1, 1});
     },
     "gsave\r\n10 109 translate 20 30 scale\r\n/picstr 2 string def\r\n2 4 8 [2 0 0 -4 0 4]\r\n"
     "{currentfile picstr readhexstring pop} image\r\n4C96\r\n4C96\r\n1CFF\r\n1200\r\ngrestore\r\n"},
    {"image of 2 rows", [](Ps& p) {
         // An even number of rows is sent without doubling the first. Yellow is 89 percent of 255,
         // cut to 226, or E2.
         p.s.begin_image({0, 1, 1, 2, 1, 2});
         p.s.image_row({128, 128, 128});
         p.s.image_row({255, 255, 0});
     },
     "gsave\r\n0 0 translate 1 2 scale\r\n/picstr 1 string def\r\n1 2 8 [1 0 0 -2 0 2]\r\n"
     "{currentfile picstr readhexstring pop} image\r\n80\r\nE2\r\ngrestore\r\n"},
    {"rows owed when the next image begins go blank", [](Ps& p) {
         // Three rows are sent as four lines. The one row given fills two of them, so two FFFF
         // lines and the grestore must come before the next gsave, or the printer would read the
         // new image's commands as samples.
         p.s.begin_image({0, 2, 2, 3, 2, 3});
         p.s.image_row({0, 0, 0, 0, 0, 0});
         p.s.begin_image({0, 0, 1, 1, 1, 1});
     },
     "gsave\r\n0 0 translate 2 3 scale\r\n/picstr 2 string def\r\n2 4 8 [2 0 0 -4 0 4]\r\n"
     "{currentfile picstr readhexstring pop} image\r\n0000\r\n0000\r\nFFFF\r\nFFFF\r\ngrestore\r\n"
     "gsave\r\n0 0 translate 1 1 scale\r\n/picstr 1 string def\r\n1 2 8 [1 0 0 -2 0 2]\r\n"
     "{currentfile picstr readhexstring pop} image\r\n"},
    // An image without samples is not sent and owes no rows: the row after it
    // and the page end write nothing for it.
    {"image of width -1", [](Ps& p) {
         p.s.begin_image({0, 0, -1, 2, 1, 1});
         p.s.image_row({0, 0, 0});
         p.s.end_band();
     },
     PAGE_END},
    {"image of width 0", [](Ps& p) {
         p.s.begin_image({0, 0, 0, 2, 1, 1});
         p.s.image_row({0, 0, 0});
         p.s.end_band();
     },
     PAGE_END},
    {"image of 0 rows", [](Ps& p) {
         p.s.begin_image({0, 0, 1, 0, 1, 1});
         p.s.image_row({0, 0, 0});
         p.s.end_band();
     },
     PAGE_END},
};

// GoogleTest prints this name for a failing case instead of the bytes of the struct.
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }

class PostscriptOperators : public testing::TestWithParam<OperatorCase> {};

TEST_P(PostscriptOperators, WritesTheText) {
    Ps p;
    EXPECT_EQ(p.in_page(GetParam().calls), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, PostscriptOperators, testing::ValuesIn(OPERATORS),
                         [](const testing::TestParamInfo<OperatorCase>& i) {
                             std::string n;
                             // GoogleTest accepts letters, digits and underscores in a test name,
                             // so "width 3, style 5" becomes width_3__style_5. Two names must
                             // still differ after this. The cast keeps a negative char out of
                             // isalnum, where it would be undefined.
                             for (char c : std::string(i.param.name)) n += isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

TEST(PostscriptText, EllipseProcedureIsSentAgainInTheNextPage) {
    Ps p;
    p.s.begin_band();
    p.s.fill_ellipse(0, 0, 5, 3, 0);
    p.s.end_band();
    p.take();
    // The restore at the end of page one removed the procedure, so a module that remembered having
    // sent it would call a name the printer no longer knows.
    EXPECT_EQ(p.in_page([](Ps& q) { q.s.fill_ellipse(0, 0, 5, 3, 0); }),
              ELLIPSE_PROC + "0 0 5 3 0.0 360.0 0.0 ellipse EF\r\n");
}

TEST(PostscriptText, CacheStartsFromTheDefaultsEveryPage) {
    Ps p;
    // The fields are set once and stay the same over both pages. The second page must still send
    // the full state, because the printer is back at its defaults: 100/255 is written 0.392, and
    // l4 at width 5 becomes 50 15.
    p.grey(100);
    p.line(5, 4);
    p.s.begin_band();
    p.s.draw_polyline({{0, 0}, {1, 1}}, false);
    p.s.end_band();
    p.take();
    EXPECT_EQ(p.in_page([](Ps& q) { q.s.draw_polyline({{0, 0}, {1, 1}}, false); }),
              " 0.392 SG\r\n5 setlinewidth\r\nl4 { 5 mul } forall 2 array astore  0 setdash\r\n0 0 M 1 1 L S\r\n");
}

// A page must stay a complete program whatever the host left open in it.
TEST(PostscriptText, PageEndClosesWhatThePageLeftOpen) {
    const struct {
        const char* name;
        std::function<void(Ps&)> calls;
        std::string before_end;
    } cases[] = {
        {"image short of rows", [](Ps& p) {
             // Three rows make four lines: the first row twice, the second once, and one blank
             // line to complete the image.
             p.s.begin_image({0, 2, 1, 3, 1, 3});
             p.s.image_row({0, 0, 0});
             p.s.image_row({0, 0, 0});
         },
         "\r\n00\r\n00\r\n00\r\nFF\r\ngrestore\r\n"},
        {"image without rows", [](Ps& p) { p.s.begin_image({0, 2, 2, 3, 1, 3}); },
         "\r\nFFFF\r\nFFFF\r\nFFFF\r\nFFFF\r\ngrestore\r\n"},
        {"compound path", [](Ps& p) {
             // The path is left open on purpose, so the EF after the polygon's CP comes from the
             // page end.
             p.s.toggle_path();
             p.s.fill_polygon({{0, 0}, {1, 0}, {1, 1}});
         },
         "0 0 M 1 0 L 1 1 L CP\r\n EF\r\n"},
    };
    for (const auto& c : cases) {
        Ps p;
        p.copies(2);
        const std::string page = p.in_page([&](Ps& q) {
            c.calls(q);
            // Ending the page inside the callback puts the page end into the text in_page returns.
            q.s.end_band();
        });
        const std::string end = c.before_end + "/#copies 2 def\r\n" + PAGE_END;
        // Without this check a short page would make the subtraction below wrap around, and substr
        // would throw instead of naming the case.
        ASSERT_GE(page.size(), end.size()) << c.name;
        EXPECT_EQ(page.substr(page.size() - end.size()), end) << c.name;
        // The next page starts with no image and outside any compound path.
        EXPECT_EQ(p.in_page([](Ps& q) {
            // With no image open the row writes nothing, and the polygon's EF in place of CP shows
            // that the compound path is closed.
            q.s.image_row({0, 0, 0});
            q.s.fill_polygon({{0, 0}, {1, 0}, {1, 1}});
        }),
                  "0 0 M 1 0 L 1 1 L EF\r\n")
            << c.name;
    }
}

// A normal close completes the image; an aborted one sends the abort byte at
// once, and the next job owes nothing.
TEST(PostscriptText, CloseSendsRowsStillOwedUnlessAborted) {
    for (uint16_t abort : {0, 1}) {
        Ps p;
        p.s.begin_band();
        // One row is sent as two lines, so a normal close owes FF twice and then the grestore.
        p.s.begin_image({0, 0, 1, 1, 1, 1});
        p.take();
        p.s.close(abort);
        EXPECT_EQ(p.take(), abort ? std::string("\x03") : std::string("FF\r\nFF\r\ngrestore\r\n"));
        p.s.open();
        // An empty page has no FF in its page end, so finding one would mean the aborted image's
        // rows were carried into the new job.
        EXPECT_EQ(p.in_page([](Ps& q) { q.s.end_band(); }).find("FF"), std::string::npos);
    }
}

}  // namespace
