// The host's side of the pen plotter: pen passes, spooled page ends through the
// stand-in clipper, clip windows, pens from colours, abandoned jobs; and whole
// jobs read back by hp2xx.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "deliverables.h"
#include "host/decoders/hpgl_decoder.h"
#include "host/job_runner.h"
#include "host/page_file.h"
#include "host/plotter_protocol.h"

namespace {
using decoders::PenStroke;

// The session is declared before the runner because the runner is built on it. run() stores its
// result only when the runner returns; if it throws, the result stays as it was and the session
// can still be inspected.
struct Job {
    emu::DriverSession session{driver_path("hpgl")};
    host::JobRunner runner{session};
    host::JobResult result;
    std::string text() const { return std::string(result.stream.begin(), result.stream.end()); }
    std::vector<decoders::PlottedCopy> copies() const { return decoders::decode_hpgl(result.stream); }
    Job& run(const std::string& pages, host::ClipperSettings clipper = {}) {
        // The settings are replaced on every run, so a call without a clipper argument goes back
        // to the defaults.
        runner.clipper().set_settings(clipper);
        result = runner.run(host::parse_page_file(pages, "test"));
        return *this;
    }
};

// These are plotter pens, one higher than the pen numbers of the page text. Being a set, it tells
// which pens were used but not how often or in what order.
std::set<int> pens_of(const decoders::PlottedCopy& c) {
    std::set<int> p;
    for (const PenStroke& s : c.strokes) p.insert(s.pen);
    return p;
}

// The text has no option lines, so a test can put its own in front. Its pens 5, 0 and 2 are
// plotter pens 6, 1 and 3.
const std::string THREE_PENS =
    "page copies 2\n pen 5\n polyline 0 0 100 0\n pen 0\n span 0 50 10\n pen 2\n rect 0 0 30 25\n end\n";

// Three pens times two copies make six passes. A begin result of 2 marks the start of each copy,
// and only the very last end result is 0.
TEST(HpglHost, DirectModeDrawsOnePassPerPenInUse) {
    Job j;
    j.run(THREE_PENS);
    std::vector<uint16_t> begins, ends;
    for (const auto& p : j.result.passes) {
        begins.push_back(p.begin_result);
        ends.push_back(p.end_result);
    }
    EXPECT_EQ(begins, (std::vector<uint16_t>{2, 0, 0, 2, 0, 0}));
    EXPECT_EQ(ends, (std::vector<uint16_t>{1, 1, 1, 1, 1, 0}));
    // Each pass plots only its pen: plotter pens 1, 3, 6 in that order, per copy.
    const std::string t = j.text();
    // find() gives the first occurrence, so the order is compared within the first copy. That all
    // three pens are present in both copies is settled by the pen sets below.
    const size_t first = t.find("PUSP1PU;"), third = t.find("PUSP3PU;"), sixth = t.find("PUSP6PU;");
    EXPECT_LT(first, third);
    EXPECT_LT(third, sixth);
    ASSERT_EQ(j.copies().size(), 2u);
    for (const auto& c : j.copies()) EXPECT_EQ(pens_of(c), (std::set<int>{1, 3, 6}));
    EXPECT_TRUE(j.result.notices.empty());
}

// When spooling, the number of passes no longer depends on the pens: all three are recorded in the
// same bands. The clipper is run once although two copies are plotted, and no spool file may
// remain after the job.
TEST(HpglHost, SpoolModeRecordsEachPrimitiveWithItsPen) {
    Job j;
    j.run("option 6 1\n" + THREE_PENS, {host::ClipperMode::retag_lines, std::nullopt});
    std::vector<uint16_t> ends;
    for (const auto& p : j.result.passes) ends.push_back(p.end_result);
    EXPECT_EQ(ends, (std::vector<uint16_t>{0x80, 0x42, 0x42, 0}));
    ASSERT_EQ(j.copies().size(), 2u);
    for (const auto& c : j.copies()) EXPECT_EQ(pens_of(c), (std::set<int>{1, 3, 6}));
    ASSERT_EQ(j.runner.clipper().commands().size(), 1u);
    EXPECT_EQ(j.runner.clipper().commands()[0].substr(0, 9), "SHAPECUT ");
    EXPECT_TRUE(j.session.dos().files().empty());
}

TEST(HpglHost, WarningsAndDroppedPagesAreReportedWithThePage) {
    struct Case {
        // Statuses 1 and 3 produce warnings, while 4 and -1 drop the page.
        int16_t status;
        std::vector<std::string> notices;
    } cases[] = {
        {0, {}},
        {3, {"page 2: warning 9: the clipping program reported status 3"}},
        {1, {"page 2: warning 10: the clipping program reported status 1 or 2"}},
        {4, {"page 2: dropped: the clipping program reported status 4"}},
        {-1, {"page 2: dropped: the clipping program reported status -1"}},
    };
    for (const Case& c : cases) {
        Job j;
        j.runner.clipper().set_settings({host::ClipperMode::reference, std::nullopt});
        // Page 1 clipped normally, page 2 with the forced status.
        j.session.set_option(6, 1);
        // The job is driven page by page instead of through run(), because the clipper settings
        // have to change between the two pages.
        j.session.open();
        host::PageFile pages = host::parse_page_file("page\n span 0 9 9\nend\npage\n span 0 9 9\nend\n", "t");
        // Both pages add to the same result, so the expected list also shows that page 1 caused no
        // notice. Pages are indexed from 0 here but counted from 1 in the notices.
        host::JobResult r;
        j.runner.run_page(pages, 0, r);
        j.runner.clipper().set_settings({host::ClipperMode::reference, c.status});
        j.runner.run_page(pages, 1, r);
        EXPECT_EQ(r.notices, c.notices) << c.status;
    }
}

// A clip line applies to the whole page even if it comes after a primitive, and repeating the same
// window is accepted. Paper 0 adds 250 to y, so 10 20 300 400 becomes 10,270,300,650.
TEST(HpglHost, ClipWindowIsSetBeforeThePage) {
    struct Case {
        std::string page;
        std::string window;
    } cases[] = {
        {"page\n span 0 1 1\nend\n", "SCIW0,250,10000,7650;"},
        {"page\n span 0 1 1\n clip 10 20 300 400\n span 0 2 2\n clip 10 20 300 400\nend\n", "SCIW10,270,300,650;"},
    };
    for (const Case& c : cases) {
        Job j;
        j.run(c.page);
        EXPECT_NE(j.text().find(c.window), std::string::npos) << j.text();
    }
    Job two;
    // A second, different window on one page cannot be honoured and raises an error. The channel
    // must still be closed, with 1 in bx to mark the abort.
    EXPECT_THROW(two.run("page\n clip 0 0 10 10\n span 0 1 1\n clip 0 0 20 20\nend\n"), std::runtime_error);
    EXPECT_EQ(two.session.channel().calls().back().kind, emu::ChannelCall::close);
    EXPECT_EQ(two.session.channel().calls().back().bx, 1);
}

TEST(HpglHost, ColoursPickTheNearestPen) {
    struct Case {
        std::string colour;
        int plotter_pen;
    } cases[] = {
        {"colour 255 0 0", 2}, {"colour 0 0 255", 5}, {"grey 0", 8}, {"colour 250 120 0", 1}, {"pen 6", 7},
    };
    // Each case draws with a single pen, so the set must hold exactly that one. An explicit pen 6
    // bypasses the colour matching and is plotted as pen 7.
    for (const Case& c : cases) {
        Job j;
        j.run("option 5 1\npage\n " + c.colour + "\n polyline 0 0 10 0\nend\n");
        ASSERT_EQ(j.copies().size(), 1u);
        EXPECT_EQ(pens_of(j.copies()[0]), (std::set<int>{c.plotter_pen})) << c.colour;
    }
    // Pens run from 0 to 8, so 9 is rejected while parsing, before a driver is involved.
    EXPECT_THROW(host::parse_page_file("page\n pen 9\nend\n", "t"), host::PageFileError);
}

TEST(HpglHost, NoSpoolFileAbandonsTheJob) {
    Job j;
    j.session.dos().refuse_creation(true);
    // The exception is caught by hand because its message is examined: it has to name the page.
    // FAIL() leaves the test if nothing was thrown.
    try {
        j.run("option 6 1\npage\n span 0 1 1\nend\n");
        FAIL() << "the job went on";
    } catch (const host::JobAbandoned& e) {
        EXPECT_NE(std::string(e.what()).find("page 1"), std::string::npos);
    }
    EXPECT_EQ(j.session.channel().calls().back().kind, emu::ChannelCall::close);
    EXPECT_EQ(j.session.channel().calls().back().bx, 1);
    EXPECT_TRUE(j.session.dos().files().empty());
}

// hp2xx reading a stream: the pen-down segments it draws, in plotter units
// (hp2xx's own leading "SP1;SP0;" skipped).
struct Hp2xxSegment {
    int pen;
    long x1, y1, x2, y2;
    // The ordering is needed to keep segments in a multiset; it compares the pen first, then the
    // coordinates in turn.
    bool operator<(const Hp2xxSegment& o) const {
        return std::tie(pen, x1, y1, x2, y2) < std::tie(o.pen, o.x1, o.y1, o.x2, o.y2);
    }
    bool operator==(const Hp2xxSegment& o) const = default;
};

std::vector<Hp2xxSegment> read_with_hp2xx(const std::vector<uint8_t>& stream, int paper) {
    if (std::system("command -v hp2xx >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "hp2xx is missing: scripts/install-packages.sh installs it";
        return {};
    }
    const std::string file = ::testing::TempDir() + "hpgl-" + std::to_string(::getpid()) + ".plt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before hp2xx opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    // The paper's corner is added to the 10000 by 7400 drawing area to get the upper bounds, for
    // example 10000 and 7650 for paper 0.
    const int x0 = paper ? 380 : 0, y0 = paper ? 110 : 250;
    const std::string command = "hp2xx -t -x 0 -X " + std::to_string(x0 + 10000) + " -y 0 -Y " + std::to_string(y0 + 7400) +
                                " -m hpgl -f - " + file + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // The pipe is read to its end before pclose(), which waits for the program to finish and gives
    // its exit status.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << command;
    std::remove(file.c_str());
    EXPECT_EQ(out.substr(0, 8), "SP1;SP0;");
    std::vector<Hp2xxSegment> segments;
    int pen = 0;
    double x = 0, y = 0;
    std::stringstream commands(out.substr(8));
    for (std::string c; std::getline(commands, c, ';');) {
        if (c.rfind("SP", 0) == 0) pen = std::stoi(c.substr(2));
        if (c.rfind("PU", 0) != 0 && c.rfind("PD", 0) != 0) continue;
        const size_t comma = c.find(',');
        const double nx = std::stod(c.substr(2, comma - 2)), ny = std::stod(c.substr(comma + 1));
        // Only a pen-down move yields a segment, from the last position to the new one. The
        // position is updated after pen-up moves too, since the next line starts there.
        if (c[1] == 'D') segments.push_back({pen, std::lround(x), std::lround(y), std::lround(nx), std::lround(ny)});
        x = nx;
        y = ny;
    }
    return segments;
}

// Both ends in a fixed order: the plotter draws a segment from either end.
std::multiset<Hp2xxSegment> unordered(const std::vector<Hp2xxSegment>& s) {
    // A multiset keeps duplicates, so a line plotted once instead of once per copy is noticed.
    std::multiset<Hp2xxSegment> m;
    for (Hp2xxSegment g : s) {
        // The smaller end goes first: 7000,7000 to 6000,6000 is stored as 6000,6000 to 7000,7000.
        if (std::tie(g.x1, g.y1) > std::tie(g.x2, g.y2)) g = {g.pen, g.x2, g.y2, g.x1, g.y1};
        m.insert(g);
    }
    return m;
}

TEST(HpglPlotted, Hp2xxSeesEachPensSegmentsWhereTheyWereDrawn) {
    const std::string page =
        "page copies 2\n pen 1\n polyline 100 200 1100 200 1100 900\n pen 4\n span 3000 4000 5000\n"
        " pen 7\n polygon 6000 6000 7000 6000 7000 7000\nend\n";
    for (int spool : {0, 1})
        for (int paper : {0, 1}) {
            // Every combination of mode and paper gets its own session, so no option carries over
            // from the one before.
            Job j;
            j.run("option 6 " + std::to_string(spool) + "\noption 2 " + std::to_string(paper) + "\n" + page,
                  {host::ClipperMode::keep_lines, std::nullopt});
            const long x0 = paper ? 380 : 0, y0 = paper ? 110 : 250;
            std::vector<Hp2xxSegment> one_copy = {
                {2, 100, 200, 1100, 200}, {2, 1100, 200, 1100, 900}, {5, 3000, 5000, 4000, 5000}};
            // In direct mode the polygon's outline is plotted; spooled, its fill block
            // is not a line block and the clipper mode here keeps only lines.
            if (!spool)
                for (Hp2xxSegment s : {Hp2xxSegment{8, 6000, 6000, 7000, 6000}, Hp2xxSegment{8, 7000, 6000, 7000, 7000},
                                       Hp2xxSegment{8, 7000, 7000, 6000, 6000}})
                    one_copy.push_back(s);
            std::vector<Hp2xxSegment> expected;
            // The expected lines are moved by the paper's corner and listed once per copy, so each
            // must be plotted exactly twice.
            for (int copy = 0; copy < 2; ++copy)
                for (Hp2xxSegment s : one_copy) expected.push_back({s.pen, s.x1 + x0, s.y1 + y0, s.x2 + x0, s.y2 + y0});
            EXPECT_EQ(unordered(read_with_hp2xx(j.result.stream, paper)), unordered(expected))
                << "spool " << spool << " paper " << paper;
        }
}

TEST(HpglPlotted, ReferenceClipperHidesAndHatches) {
    Job j;
    // Spooling is on so that the clipper runs. The rectangle is drawn after the line and covers
    // its middle, from x 1000 to 2000; y 500 comes out as 750 on paper 0.
    j.run("option 6 1\noption 4 0\npage\n pen 1\n polyline 0 500 3000 500\n pen 2\n rect 1000 0 2000 1000\nend\n");
    const std::multiset<Hp2xxSegment> got = unordered(read_with_hp2xx(j.result.stream, 0));
    // The line shows only left and right of the rectangle.
    EXPECT_EQ(got.count({2, 0, 750, 1000, 750}), 1u);
    EXPECT_EQ(got.count({2, 2000, 750, 3000, 750}), 1u);
    long crossing = 0, hatch = 0;
    for (const Hp2xxSegment& s : got) {
        if (s.pen == 2 && s.x1 < 1000 && s.x2 > 2000) ++crossing;
        // Only horizontal lines over the full width of the rectangle count, in plotter pen 3,
        // which is page pen 2.
        if (s.pen == 3 && s.y1 == s.y2 && s.x1 == 1000 && s.x2 == 2000) ++hatch;
    }
    EXPECT_EQ(crossing, 0);
    // Hatch lines every 10 units from y 0 up to below the top edge, and the two
    // horizontal edges (the bottom one on the first hatch line).
    EXPECT_EQ(hatch, 100 + 2);
}

}  // namespace
