// The plotter's spool mode: the blocks each primitive records, the page end with
// the clipping command, its statuses and warnings, and the replay per copy.
#include <gtest/gtest.h>

#include "hpgl_support.h"

namespace {
using namespace hpgl;

// Compares the recorded page file and the text sent to the channel with expectations built by
// hand. A test begins a page, draws and calls recorded(), which takes the first end_band and
// returns the file's bytes; finish() then writes the clipper's status and collects the remaining
// end_band results, and take() yields the text sent for the copies. The order matters, because the
// status answers the command that the first end_band asked for. Replay tests swap the file between
// those two calls, while the job tests leave the sequence early and look at the files and handles
// that remain.
constexpr uint16_t LINES = 0xDDDD, THICK_WHITE = 0xBBBB, THICK = 0xCCCC, WHITE_FILL = 0xEEEE, FILL = 0xFFFF;
// The first end_band of a recorded page returns 0x80. After a status that keeps the page, 0x42
// comes back once per copy, so two copies without a warning give 0x80, 0x42, 0x42, 0.
constexpr uint16_t RUN_COMMAND = 0x80, CALL_AGAIN = 0x42;

// SETUP_PAPER_0 is an inline variable defined earlier in this translation unit, so it is
// initialised before this string is built from it.
const std::string COPY_START = "INSPPU;" + SETUP_PAPER_0;

// Opened in spool mode with the page's file created.
struct Spool : Plotter {
    // Width 10 is the largest that still records as LINES (11 becomes THICK), so a test that sets
    // no width gets plain line blocks whose records end in 10. No page is begun here: begin_band
    // is left to the test, which lets RefusedCreation block the file beforehand.
    explicit Spool(std::vector<std::pair<uint16_t, uint16_t>> options = {}, std::filesystem::path c = {})
        : Plotter(with_spool(std::move(options)), std::move(c)) {
        open();
        width(10);
        copies(1);
    }
    // Static because it runs in the base initialiser, before the object exists. OPT_SPOOL goes in
    // front, so the session receives it ahead of the options a test passes.
    static std::vector<std::pair<uint16_t, uint16_t>> with_spool(std::vector<std::pair<uint16_t, uint16_t>> o) {
        o.insert(o.begin(), {OPT_SPOOL, 1});
        return o;
    }
    // The spool path of the command line "SHAPECUT <path> <tolerance>".
    std::string spool_path() {
        // The word SHAPECUT and its space take 9 characters, and the last space precedes the
        // tolerance. In "SHAPECUT C:\TMP\X 20" that space is at 17, which leaves 17 - 9 = 8
        // characters: C:\TMP\X.
        const std::string c = host_command();
        return c.substr(9, c.rfind(' ') - 9);
    }
    // Ends the recording: the first end_band asks for the command; the file as it
    // stands then.
    std::vector<uint8_t> recorded() {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. This end_band has to come before spool_path(), which reads the
        // command text.
        EXPECT_EQ(s.end_band(), RUN_COMMAND);
        return s.dos().file(spool_path());
    }
    // The rest of the page end with this status: the results until 0.
    std::vector<uint16_t> finish(int16_t clip_status) {
        // The status has to be in place before the next end_band, which acts on it.
        status(clip_status);
        std::vector<uint16_t> results;
        // The bound stops a driver that never returns 0 from hanging the test. It leaves room for
        // the largest copies byte: 255 copies, a warning and the final 0 make 257 results.
        for (int i = 0; i < 300; ++i) {
            results.push_back(s.end_band());
            // The 0 is stored before the loop ends, so expected lists include it as their last
            // entry.
            if (results.back() == 0) break;
        }
        return results;
    }
    // x counts up, so neighbouring points always differ and an open line of n points has n - 1
    // segments of nonzero length.
    void polyline(int n, bool closed) {
        std::vector<Point> pts;
        for (int i = 0; i < n; ++i) pts.push_back({int16_t(i), int16_t(i % 7)});
        s.draw_polyline(pts, closed);
    }
};

const std::vector<Point> TRIANGLE_A = {{0, 0}, {100, 0}, {100, 100}};
// Lies strictly inside TRIANGLE_A and shares no corner with it, so records of the two cannot be
// mistaken for each other.
const std::vector<Point> TRIANGLE_B = {{20, 10}, {80, 10}, {80, 70}};

// The third record returns to the first corner. Only records are appended, so the caller must
// already have written a block header with a count of 3.
Bytes& closed_triangle(Bytes& b, const std::vector<Point>& t, uint8_t pen, uint8_t style = 0, uint16_t width = 10) {
    b.record(t[0].x, t[0].y, t[1].x, t[1].y, pen, style, width);
    b.record(t[1].x, t[1].y, t[2].x, t[2].y, pen, style, width);
    return b.record(t[2].x, t[2].y, t[0].x, t[0].y, pen, style, width);
}

// With outline off, width 11 gives THICK_WHITE for pen 8 and THICK for pen 3, while width 10 gives
// LINES for pen 3 and no block for pen 8. With outline on, the table expects LINES for both widths
// and both pens, so the thin white line is recorded after all.
TEST(HpglSpoolRecording, PolylineTagByWidthOutlineAndPen) {
    struct Case {
        int16_t width;
        uint16_t outline;
        uint8_t pen;
        uint16_t tag;  // 0: nothing recorded
    } cases[] = {
        {11, 0, 8, THICK_WHITE}, {11, 0, 3, THICK}, {11, 1, 8, LINES}, {11, 1, 3, LINES},
        {10, 0, 8, 0},           {10, 0, 3, LINES}, {10, 1, 8, LINES}, {10, 1, 3, LINES},
        {-1, 0, 3, THICK},  // the width compares unsigned
    };
    for (const Case& c : cases) {
        Spool p({{OPT_OUTLINE, c.outline}});
        EXPECT_EQ(p.s.begin_band(), 0);
        p.width(c.width);
        // A nonzero style shows that the style byte reaches the records; the other recording tests
        // leave it at 0.
        p.style(5);
        p.pen(c.pen);
        p.s.draw_polyline(TRIANGLE_A, true);
        Bytes b;
        // Width -1 is expected back as 65535, which is above 10 and therefore THICK. Tag 0 leaves
        // the expected file empty.
        if (c.tag) closed_triangle(b.block(c.tag, 3), TRIANGLE_A, c.pen, 5, uint16_t(c.width));
        EXPECT_EQ(p.recorded(), b.b) << "width " << c.width << " outline " << c.outline << " pen " << int(c.pen);
        EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0})) << "a thin white line sets no warning";
    }
}

TEST(HpglSpoolRecording, OpenPolylineHasNoClosingRecord) {
    Spool p;
    p.s.begin_band();
    p.pen(2);
    p.s.draw_polyline(TRIANGLE_A, false);
    Bytes b;
    b.block(LINES, 2).record(0, 0, 100, 0, 2, 0, 10).record(100, 0, 100, 100, 2, 0, 10);
    EXPECT_EQ(p.recorded(), b.b);
}

TEST(HpglSpoolRecording, AreasSpansAndRectangles) {
    struct Case {
        const char* name;
        uint16_t outline;
        uint8_t pen;
        int primitive;  // 0 polygon, 1 rect, 2 span
        std::vector<uint16_t> tags;
    } cases[] = {
        {"polygon", 0, 1, 0, {FILL}},
        {"white polygon", 0, 8, 0, {WHITE_FILL}},
        {"polygon in outline mode", 1, 1, 0, {WHITE_FILL, LINES}},
        {"rect", 0, 1, 1, {FILL}},
        {"white rect", 0, 8, 1, {WHITE_FILL}},
        {"rect in outline mode", 1, 1, 1, {WHITE_FILL, LINES}},
        {"span", 0, 1, 2, {LINES}},
        {"white span with pen 7", 0, 8, 2, {LINES}},
    };
    for (const Case& c : cases) {
        Spool p({{OPT_OUTLINE, c.outline}});
        p.s.begin_band();
        p.pen(c.pen);
        Bytes b;
        // Outline mode expects the same outline twice, first as WHITE_FILL and then as LINES. Both
        // blocks carry pen 1: the tag makes the area white, not the pen in its records.
        for (uint16_t tag : c.tags) {
            if (c.primitive == 0) closed_triangle(b.block(tag, 3), TRIANGLE_A, c.pen);
            if (c.primitive == 1)
                b.block(tag, 4)
                    .record(10, 20, 30, 20, c.pen, 0, 10)
                    .record(30, 20, 30, 40, c.pen, 0, 10)
                    .record(30, 40, 10, 40, c.pen, 0, 10)
                    .record(10, 40, 10, 20, c.pen, 0, 10);
            // A span is one record with its y at both ends. Pen 8 is recorded as 7 here, whereas
            // polygon and rectangle records keep 8.
            if (c.primitive == 2) b.block(tag, 1).record(5, 9, 50, 9, c.pen == 8 ? 7 : c.pen, 0, 10);
        }
        if (c.primitive == 0) p.s.fill_polygon(TRIANGLE_A);
        // The arguments are opposite corners, (10,20) and (30,40). The outline runs through
        // (30,20), (30,40) and (10,40) back to the start.
        if (c.primitive == 1) p.s.fill_rect(10, 20, 30, 40);
        if (c.primitive == 2) p.s.draw_span(5, 50, 9);
        EXPECT_EQ(p.recorded(), b.b) << c.name;
    }
}

// Two triangles between two toggle_path calls are one area of 2 + 2 records
// (no closing segments), tagged by the pen current at the second call; a
// rectangle or span recorded meanwhile leaves the path's records intact.
TEST(HpglSpoolRecording, CompoundPaths) {
    auto sub = [](Bytes& b, const std::vector<Point>& t, uint8_t pen) {
        b.record(t[0].x, t[0].y, t[1].x, t[1].y, pen, 0, 10).record(t[1].x, t[1].y, t[2].x, t[2].y, pen, 0, 10);
    };
    struct Case {
        const char* name;
        uint16_t outline;
        uint8_t pen_at_end;
        bool rect_inside;
        std::vector<uint16_t> path_tags;
    } cases[] = {
        {"two triangles", 0, 1, false, {FILL}},
        {"white at the closing toggle", 0, 8, false, {WHITE_FILL}},
        {"outline mode: white under-fill, then the unclosed lines", 1, 1, false, {WHITE_FILL, LINES}},
        {"a rect and a span inside an open path", 0, 1, true, {FILL}},
    };
    for (const Case& c : cases) {
        Spool p({{OPT_OUTLINE, c.outline}});
        p.s.begin_band();
        // Both triangles are drawn with pen 1 and only the closing pen varies, so the white case
        // expects a WHITE_FILL block whose records still hold pen 1.
        p.pen(1);
        p.s.toggle_path();
        p.s.fill_polygon(TRIANGLE_A);
        Bytes b;
        if (c.rect_inside) {
            p.s.fill_rect(0, 0, 5, 5);
            p.s.draw_span(0, 5, 3);
            // The rectangle and the span are written at once, the path only at its closing toggle,
            // so their blocks come first although TRIANGLE_A was drawn before them.
            b.block(FILL, 4)
                .record(0, 0, 5, 0, 1, 0, 10)
                .record(5, 0, 5, 5, 1, 0, 10)
                .record(5, 5, 0, 5, 1, 0, 10)
                .record(0, 5, 0, 0, 1, 0, 10);
            b.block(LINES, 1).record(0, 3, 5, 3, 1, 0, 10);
        }
        p.s.fill_polygon(TRIANGLE_B);
        p.pen(c.pen_at_end);
        p.s.toggle_path();
        for (uint16_t tag : c.path_tags) {
            b.block(tag, 4);
            sub(b, TRIANGLE_A, 1);
            sub(b, TRIANGLE_B, 1);
        }
        // A toggle pair with nothing between records nothing.
        p.s.toggle_path();
        p.s.toggle_path();
        EXPECT_EQ(p.recorded(), b.b) << c.name;
    }
}

// The overflow test: n + accumulated + 1 >= 2500 drops the primitive with
// warning 8, without wrap for any count.
TEST(HpglSpoolRecording, BlockBufferLimits) {
    // In numbers: 2498 + 0 + 1 = 2499 fits, 2499 + 0 + 1 = 2500 does not. In a path, 1000 points
    // leave 999 records, so 1499 + 999 + 1 = 2499 fits, while 1500 more reach 2500 and are
    // dropped, leaving a block of 999. Outside a path each polyline counts from 0 again, hence two
    // blocks of 2497.
    struct Case {
        const char* name;
        std::vector<int> lists;  // point counts of open polylines; a leading 0 opens a path
        std::vector<uint16_t> block_sizes;
        bool warned;
    } cases[] = {
        {"2498 points fit", {2498}, {2497}, false},
        {"2499 points are dropped", {2499}, {}, true},
        {"2498 after a large block", {2498, 2498}, {2497, 2497}, false},
        {"in a path: 1000 then 1499", {-1, 1000, 1499}, {999 + 1498}, false},
        {"in a path: 1000 then 1500", {-1, 1000, 1500}, {999}, true},
    };
    for (const Case& c : cases) {
        Spool p;
        p.s.begin_band();
        bool in_path = false;
        for (int n : c.lists) {
            // A negative entry, the -1 of the table, calls toggle_path instead of drawing.
            if (n < 0) {
                p.s.toggle_path();
                in_path = true;
            } else {
                p.polyline(n, false);
            }
        }
        if (in_path) p.s.toggle_path();
        const std::vector<uint8_t> file = p.recorded();
        std::vector<uint16_t> sizes;
        // Steps from header to header: 4 bytes of tag and count, then 12 per record. A count of
        // 2497 is stored as C1 09, and the next header follows 4 + 12 * 2497 = 29968 bytes further
        // on.
        for (size_t at = 0; at + 4 <= file.size(); at += 4 + 12 * size_t(file[at + 2] | file[at + 3] << 8))
            sizes.push_back(uint16_t(file[at + 2] | file[at + 3] << 8));
        EXPECT_EQ(sizes, c.block_sizes) << c.name;
        const std::vector<uint16_t> results = p.finish(0);
        // With one copy the first result is 0x42, so the second is either the warning or the
        // closing 0. at() throws if the list is shorter.
        EXPECT_EQ(results.at(1), c.warned ? 0x48 : 0) << c.name;
    }
}

// Counts 0 and 65535 read no point (the host buffer is too small for either).
TEST(HpglSpoolRecording, EmptyAndHugeCounts) {
    Spool p;
    p.s.begin_band();
    // 4 bytes hold a single point. The raw slot calls below allow a count that does not match the
    // buffer.
    const emu::HostBuffer b = p.s.host().allocate(4);
    // In 16 bits 65535 + 1 is 0, which would pass a comparison with 2500, so this count checks
    // that the sum does not wrap. It accounts for the 0x48 expected below.
    for (uint16_t n : {0, 65535}) {
        p.s.call(slot::draw_polyline, {n, b.offset, b.segment, 1});
        p.s.call(slot::fill_polygon, {n, b.offset, b.segment});
    }
    p.s.toggle_path();
    p.s.call(slot::fill_polygon, {0, b.offset, b.segment});
    p.s.toggle_path();
    EXPECT_TRUE(p.recorded().empty());
    EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0x48, 0}));
}

TEST(HpglSpoolRecording, ShortWriteWarnsAndThePageIsStillPlotted) {
    Spool p;
    p.s.begin_band();
    // One span takes 4 + 12 = 16 bytes. The first fits into 20 and leaves 4 for a second block
    // that needs 16, so only the first line is plotted.
    p.s.dos().set_disk_space(20);
    p.s.draw_span(0, 10, 0);
    p.s.draw_span(10, 20, 0);
    p.recorded();
    // Discards the text sent so far, so that the next take() holds the copy alone.
    p.take();
    EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0x48, 0}));
    EXPECT_EQ(p.take(), COPY_START + "PUSP1PU;PU0,0PD10,0PUSPIN;");
}

TEST(HpglSpoolPageEnd, CommandLineNamesTheFileAndTolerance) {
    // The tolerance is 20 for OPT_PEN_WIDTH 1, 10 for 0, and 0 when the option is not set at all,
    // so leaving it out differs from setting it to 0.
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> options;
        std::string directory;
        std::string prefix, suffix;
    } cases[] = {
        {{{OPT_PEN_WIDTH, 1}}, "C:\\TMP\\", "SHAPECUT C:\\TMP\\", " 20"},
        {{}, "", "SHAPECUT ", " 0"},
        {{{OPT_PEN_WIDTH, 0}}, "\\", "SHAPECUT \\", " 10"},
    };
    for (const Case& c : cases) {
        Spool p(c.options);
        p.s.dos().make_directory("\\TMP");
        if (!c.directory.empty()) p.s.set_string_option(-1, c.directory);
        p.s.begin_band();
        p.s.draw_span(0, 1, 1);
        EXPECT_EQ(p.s.end_band(), RUN_COMMAND);
        const std::string command = p.host_command();
        // Without this the size subtraction for the name below could wrap and substr could throw.
        ASSERT_GE(command.size(), c.prefix.size() + c.suffix.size());
        EXPECT_EQ(command.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(command.substr(command.size() - c.suffix.size()), c.suffix);
        const std::string name = command.substr(c.prefix.size(), command.size() - c.prefix.size() - c.suffix.size());
        EXPECT_FALSE(name.empty());
        // A space would mislead spool_path(), which splits the command at spaces; a backslash
        // would mean more than a bare name follows the directory.
        EXPECT_EQ(name.find_first_of(" \\"), std::string::npos);
        EXPECT_TRUE(p.s.dos().exists(p.spool_path())) << command;
        EXPECT_EQ(p.s.dos().open_handles(), 0u) << "the file is closed before the command runs";
    }
}

TEST(HpglSpoolPageEnd, DirectoryTooLongKeepsThePreviousOne) {
    Spool p;
    p.s.dos().make_directory("\\TMP");
    p.s.set_string_option(-1, "C:\\TMP\\");
    p.s.set_string_option(-1, "C:\\" + std::string(112, 'A') + "\\");  // 116 characters
    p.s.begin_band();
    p.s.end_band();
    // 9 characters up to the first space plus 7 of the directory make 16; the file name after them
    // is left out of the comparison.
    EXPECT_EQ(p.host_command().substr(0, 16), "SHAPECUT C:\\TMP\\");
}

TEST(HpglSpoolPageEnd, StatusesCopiesAndWarnings) {
    // Pen 1 is selected as SP2, one higher than its number, and the span becomes a move to (0,5)
    // and a line to (30,5).
    const std::string copy = COPY_START + "PUSP2PU;PU0,5PD30,5PUSPIN;";
    struct Case {
        const char* name;
        int16_t status;
        uint8_t copies;
        std::vector<uint16_t> results;  // after the command was asked for
        int copies_plotted;
    } cases[] = {
        {"status 0, copies 2", 0, 2, {CALL_AGAIN, CALL_AGAIN, 0}, 2},
        {"status 0, copies 1", 0, 1, {CALL_AGAIN, 0}, 1},
        {"copies 0 plots once", 0, 0, {CALL_AGAIN, 0}, 1},
        {"status 1", 1, 1, {CALL_AGAIN, 0x4A, 0}, 1},
        {"status 2", 2, 1, {CALL_AGAIN, 0x4A, 0}, 1},
        {"status 3", 3, 1, {CALL_AGAIN, 0x49, 0}, 1},
        {"status 5 is no warning", 5, 1, {CALL_AGAIN, 0}, 1},
        {"status 4 drops the page", 4, 1, {0}, 0},
        {"negative status drops the page", -1, 3, {0}, 0},
    };
    for (const Case& c : cases) {
        Spool p;
        p.copies(c.copies);
        p.s.begin_band();
        p.pen(1);
        p.s.draw_span(0, 30, 5);
        // The comma operator runs recorded() first, because the path can be read only from the
        // command that its end_band asks for. The path is kept for the check after the page is
        // done.
        const std::string path = (p.recorded(), p.spool_path());
        p.take();
        EXPECT_EQ(p.finish(c.status), c.results) << c.name;
        std::string expected;
        for (int i = 0; i < c.copies_plotted; ++i) expected += copy;
        EXPECT_EQ(p.take(), expected) << c.name;
        EXPECT_FALSE(p.s.dos().exists(path)) << c.name;
        EXPECT_TRUE(p.s.dos().files().empty()) << c.name;
    }
}

// One warning is kept: a clipper warning replaces a recording one, and a
// warning of a dropped page is reported before the next plotted page.
TEST(HpglSpoolPageEnd, WarningCarriesOver) {
    Spool p;
    p.s.begin_band();
    p.polyline(2499, false);
    p.recorded();
    EXPECT_EQ(p.finish(1), (std::vector<uint16_t>{CALL_AGAIN, 0x4A, 0}));

    p.s.begin_band();
    p.polyline(2499, false);
    p.recorded();
    EXPECT_EQ(p.finish(4), (std::vector<uint16_t>{0}));
    // The third page draws nothing and ends with status 0, so its 0x48 can come only from the
    // dropped second page.
    p.s.begin_band();
    p.recorded();
    EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0x48, 0}));
}

// The file the clipper leaves is replayed: only line blocks, every complete
// record, the pen state running on from block to block.
TEST(HpglSpoolReplay, ReplaysTheRewrittenFile) {
    Reference meeting;
    // Each segment starts where the last one ended, so the pen is selected and lifted just once:
    // PUSP2PU;PU0,0PD10,0,10,10,0,10. Restarting the pen state at a block boundary would change
    // this text.
    meeting.segment(0, 0, 10, 0, 1);
    meeting.segment(10, 0, 10, 10, 1);
    meeting.segment(10, 10, 0, 10, 1);
    Reference big;
    Bytes big_file;
    // More records than the 2500 limit of recording, so the replay cannot count on a block being
    // as small as those the plotter writes.
    big_file.block(LINES, 2600);
    for (int i = 0; i < 2600; ++i) {
        big_file.record(int16_t(i), 0, int16_t(i), 5, 2);
        big.segment(int16_t(i), 0, int16_t(i), 5, 2);
    }
    // 5462 records are more than 65535 bytes.
    Reference huge;
    Bytes huge_file;
    // 5462 * 12 = 65544, which is 8 in 16 bits; a wrapped byte count would end the block almost at
    // once. 5461 records would still fit, with 65532 bytes.
    huge_file.block(LINES, 5462);
    for (int i = 0; i < 5462; ++i) {
        huge_file.record(int16_t(i % 100), int16_t(i / 100), int16_t(i % 100 + 1), int16_t(i / 100), 3);
        huge.segment(int16_t(i % 100), int16_t(i / 100), int16_t(i % 100 + 1), int16_t(i / 100), 3);
    }
    Reference two_of_three;
    two_of_three.segment(1, 1, 2, 2, 0);
    two_of_three.segment(3, 3, 4, 4, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: the clipper removed the file
        bool remove;
        std::string plotted;
    } cases[] = {
        {"mixed tags",
         Bytes()
             .block(FILL, 1).record(0, 0, 500, 500, 1)
             .block(LINES, 1).record(0, 0, 10, 0, 1)
             .block(WHITE_FILL, 1).record(1, 1, 2, 2, 1)
             .block(THICK, 1).record(3, 3, 4, 4, 1)
             .block(LINES, 2).record(10, 0, 10, 10, 1).record(10, 10, 0, 10, 1)
             .b,
         false, meeting.out},
        {"empty blocks", Bytes().block(LINES, 0).block(LINES, 1).record(0, 0, 10, 0, 1).block(LINES, 0)
                             .block(LINES, 2).record(10, 0, 10, 10, 1).record(10, 10, 0, 10, 1).b,
         false, meeting.out},
        {"a block cut short: its complete records, then the end",
         [] {
             Bytes b;
             b.block(LINES, 3).record(1, 1, 2, 2, 0).record(3, 3, 4, 4, 0);
             // Adds 7 zero bytes, a third record that stops short of its 12, while the header
             // still promises 3.
             b.b.resize(b.b.size() + 7);
             return b.b;
         }(),
         false, two_of_three.out},
        {"a header cut short ends the replay", Bytes().block(LINES, 1).record(0, 0, 10, 0, 1).word(LINES).b, false,
         [] {
             Reference r;
             r.segment(0, 0, 10, 0, 1);
             return r.out;
         }()},
        {"only area blocks", Bytes().block(FILL, 1).record(0, 0, 5, 5, 1).block(WHITE_FILL, 0).b, false, ""},
        {"more than 2500 records", big_file.b, false, big.out},
        {"more than 16 bits of record bytes", huge_file.b, false, huge.out},
        {"file gone", {}, true, ""},
    };
    for (const Case& c : cases) {
        Spool p;
        p.s.begin_band();
        p.recorded();
        // Removing or replacing the file here plays the clipper's part, between the request for
        // the command and the status.
        if (c.remove) std::filesystem::remove(*p.s.dos().host_path(p.spool_path()));
        else p.s.dos().put_file(p.spool_path(), c.file);
        p.take();
        EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0})) << c.name;
        // A copy without any line still sends its set-up and its ending, even when the file is
        // gone.
        EXPECT_EQ(p.take(), COPY_START + c.plotted + "PUSPIN;") << c.name;
        EXPECT_EQ(p.s.dos().open_handles(), 0u) << c.name;
    }
}

// An open compound path survives the page end and its replay.
TEST(HpglSpoolReplay, OpenPathSurvivesTheReplay) {
    Spool p;
    p.s.begin_band();
    p.pen(1);
    p.s.toggle_path();
    p.s.fill_polygon(TRIANGLE_A);
    p.recorded();
    Bytes lines;
    // These coordinates occur in neither triangle, so a replay that overwrote the stored path
    // would show up in the second page's block.
    lines.block(LINES, 2).record(7, 7, 8, 8, 2).record(9, 9, 6, 6, 2);
    p.s.dos().put_file(p.spool_path(), lines.b);
    p.finish(0);
    p.s.begin_band();
    p.s.fill_polygon(TRIANGLE_B);
    p.s.toggle_path();
    Bytes b;
    b.block(FILL, 4)
        .record(0, 0, 100, 0, 1, 0, 10)
        .record(100, 0, 100, 100, 1, 0, 10)
        .record(20, 10, 80, 10, 1, 0, 10)
        .record(80, 10, 80, 70, 1, 0, 10);
    EXPECT_EQ(p.recorded(), b.b);
}

TEST(HpglSpoolJob, AbortAndCloseLeaveNoFile) {
    struct Case {
        const char* name;
        int stage;  // 0 while drawing, 1 while the command runs, 2 after the status
        uint16_t abort;
        std::string sent;
    } cases[] = {
        {"abort while drawing", 0, 1, "PUSPIN;"},
        {"close while drawing", 0, 0, ""},
        {"abort while the command runs", 1, 1, "PUSPIN;"},
        {"abort between copies", 2, 1, "PUSPIN;"},
    };
    for (const Case& c : cases) {
        Spool p;
        p.copies(3);
        p.s.begin_band();
        p.s.draw_span(0, 10, 0);
        if (c.stage >= 1) p.recorded();
        if (c.stage >= 2) {
            // Two of the three copies have been plotted after these calls, so the close comes
            // while one is still due.
            p.status(0);
            EXPECT_EQ(p.s.end_band(), CALL_AGAIN);
            EXPECT_EQ(p.s.end_band(), CALL_AGAIN);
        }
        // Discards the set-up and copies already sent, leaving only what close itself sends.
        p.take();
        EXPECT_EQ(p.s.close(c.abort), 0) << c.name;
        EXPECT_EQ(p.take(), c.sent) << c.name;
        EXPECT_TRUE(p.s.dos().files().empty()) << c.name;
        EXPECT_EQ(p.s.dos().open_handles(), 0u) << c.name;
        EXPECT_EQ(p.s.channel().calls().back().kind, emu::ChannelCall::close) << c.name;
        // The next job starts its page end afresh.
        p.open();
        p.s.begin_band();
        // Asking for the command again shows that no copy or status stage of the closed job is
        // left over.
        EXPECT_EQ(p.s.end_band(), RUN_COMMAND) << c.name;
    }
}

// Without a spool file the page has nothing to clip or plot; the next page
// tries to create one again.
TEST(HpglSpoolJob, RefusedCreation) {
    Spool p;
    p.s.dos().refuse_creation(true);
    EXPECT_EQ(p.s.begin_band(), 1);
    p.s.draw_span(0, 10, 0);
    p.s.fill_rect(0, 0, 10, 10);
    // The result is 0 at once, without a request for the command, since there is no file to clip.
    EXPECT_EQ(p.s.end_band(), 0);
    EXPECT_EQ(p.take(), "");
    p.s.dos().refuse_creation(false);
    EXPECT_EQ(p.s.begin_band(), 0);
    p.s.draw_span(0, 10, 0);
    EXPECT_EQ(p.recorded(), Bytes().block(LINES, 1).record(0, 0, 10, 0, 0, 0, 10).b);
    // No warning follows, so the refused page has left none behind.
    EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0}));
    EXPECT_TRUE(p.s.dos().files().empty());
}

// A host that begins a page while the previous page end still waits for the
// clipper's status gives that page end up: its file goes, the new page is whole.
TEST(HpglSpoolJob, PageBegunDuringAPageEndLeavesNoFile) {
    Spool p;
    p.s.begin_band();
    p.s.draw_span(0, 10, 0);
    p.recorded();
    EXPECT_EQ(p.s.begin_band(), 0);
    // Exactly one file: the given-up page's is gone and the new page's exists.
    EXPECT_EQ(p.s.dos().files().size(), 1u);
    p.s.draw_span(5, 6, 7);
    EXPECT_EQ(p.recorded(), Bytes().block(LINES, 1).record(5, 7, 6, 7, 0, 0, 10).b);
    EXPECT_EQ(p.finish(0), (std::vector<uint16_t>{CALL_AGAIN, 0}));
    EXPECT_TRUE(p.s.dos().files().empty());
}

// A job that is opened again without driver_close leaves no spool file either.
TEST(HpglSpoolJob, ReopenWithoutCloseLeavesNoFile) {
    for (int stage : {0, 1}) {  // while drawing, while the command runs
        Spool p;
        p.s.begin_band();
        p.s.draw_span(0, 10, 0);
        if (stage == 1) p.recorded();
        // With spooling off the second open has no reason to create a file, so one found
        // afterwards would belong to the first job.
        p.s.set_option(OPT_SPOOL, 0);
        EXPECT_EQ(p.open(), 0);
        EXPECT_TRUE(p.s.dos().files().empty()) << stage;
        EXPECT_EQ(p.s.dos().open_handles(), 0u) << stage;
    }
}

TEST(HpglSpoolJob, NormalJobLeavesNoFileAndUsesNoStandardHandle) {
    Spool p;
    p.copies(2);
    // Two pages of two copies each take the driver through its page end twice within one job
    // before the final close.
    for (int page = 0; page < 2; ++page) {
        p.s.begin_band();
        p.s.fill_rect(0, 0, 10, 10);
        p.s.draw_span(0, 10, 5);
        p.recorded();
        p.finish(0);
    }
    EXPECT_EQ(p.s.close(0), 0);
    EXPECT_TRUE(p.s.dos().files().empty());
    EXPECT_TRUE(p.s.dos().standard_handle_uses().empty());
}

}  // namespace
