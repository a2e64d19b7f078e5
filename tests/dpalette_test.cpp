// The dpalette module against the Digital Palette model: frames and their bytes,
// the port layer's waits and replies, the page setup, passes, copies, notices,
// errors, and pages decoded from the rows the recorder took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dpalette_rig.h"

namespace {
using namespace dpalette_test;

// Rebuilds a frame as it crosses the port: escape, two letters, the data length low byte first,
// then the data. A table frame with 2049 data bytes (slot number and 2048 table bytes) therefore
// has the length bytes 01 08.
Bytes wire(const Frame& f) {
    Bytes b = {0x1B, uint8_t(f.letters[0]), uint8_t(f.letters[1]), uint8_t(f.data.size()), uint8_t(f.data.size() >> 8)};
    b.insert(b.end(), f.data.begin(), f.data.end());
    return b;
}

std::vector<std::string> letters(const std::vector<Frame>& frames) {
    std::vector<std::string> l;
    for (const Frame& f : frames) l.push_back(f.letters);
    return l;
}

long count(const emu::DpaletteDevice& dev, const std::string& letters) {
    const std::vector<std::string> c = dev.commands();
    return std::count(c.begin(), c.end(), letters);
}

// The order matters as much as the content: LU, CB and ET each go out three times, once per
// colour, and the test compares the whole sequence.
const std::vector<std::string> SETUP = {"FN", "SE", "HR", "LL", "HO", "VR", "VO", "LU", "LU", "LU",
                                        "CB", "CB", "CB", "ET", "ET", "ET", "LD", "CA"};

TEST(Dpalette, OpenResetsTheRecorderLoadsTablesAndSetsTheFilmHeight) {
    Rig r;
    r.config.names[5] = "E100.TBL";
    r.config.names[6] = "EMPTY.TBL";
    Bytes table(3000);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a table
    // sent from a slightly wrong offset would not compare equal.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 7);
    // One table is longer than the 2048 bytes a frame takes and one has no bytes at all, which
    // covers both the cut and the frame that holds nothing but its slot number.
    r.s.dos().put_file("\\E100.TBL", table);
    r.s.dos().put_file("\\EMPTY.TBL", {});
    ASSERT_EQ(r.open(2), 0);
    EXPECT_EQ(r.dev.lone_escapes(), 4200);
    std::vector<std::string> sent;
    // SM frames are left out so that the list pins the order of the other commands, whatever the
    // number of status requests between them.
    for (const std::string& c : r.dev.commands())
        if (c != "SM") sent.push_back(c);
    EXPECT_EQ(sent, (std::vector<std::string>{"RE", "IO", "FT", "FT", "IC", "IA", "IF"}));
    const auto ft = r.frames_from("FT");
    // 2048 table bytes in slot 5: header 1B 46 54 01 08 05, then the first 2048 bytes.
    const Bytes first = wire(ft[0]);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 6), (Bytes{0x1B, 0x46, 0x54, 0x01, 0x08, 0x05}));
    EXPECT_EQ(Bytes(first.begin() + 6, first.end()), Bytes(table.begin(), table.begin() + 2048));
    EXPECT_EQ(wire(ft[1]), (Bytes{0x1B, 0x46, 0x54, 0x01, 0x00, 0x06}));
    // IA 3, 2 is a 3:2 film: 2048 dots wide, 1365 rows, the first band 1365..1358.
    const DriverInfo info = r.s.info();
    EXPECT_EQ(info.x_max, 2048);
    EXPECT_EQ(info.y_max, 1365);
    EXPECT_EQ(info.band_top, 1365);
    EXPECT_EQ(info.band_bottom, 1358);
    EXPECT_EQ(info.work_area_size, 1);
    EXPECT_EQ(r.s.machine().read16(emu::linear(info.work_area.segment, info.work_area.offset) + 2), 2048);  // stride
    EXPECT_EQ(r.s.machine().read16(emu::linear(info.work_area.segment, info.work_area.offset) + 4), 1365);  // height
    EXPECT_TRUE(r.dev.problems().empty());
}

TEST(Dpalette, PageSetupCommandsAndTheirBytes) {
    Rig r;
    ASSERT_EQ(r.open(2), 0);
    // Drops what the open sent, so the record holds just the frames of the first begin_band.
    r.dev.clear_record();
    EXPECT_EQ(r.s.begin_band(), 0);
    std::vector<Frame> f = r.dev.frames();
    f.erase(std::remove_if(f.begin(), f.end(), [](const Frame& x) { return x.letters == "SM"; }), f.end());
    // Has to be an ASSERT: the loop below indexes f by the 18 entries of want, and a shorter list
    // would be read past its end.
    ASSERT_EQ(letters(f), SETUP);
    const std::vector<Bytes> want = {
        {0x1B, 'F', 'N', 1, 0, 3},
        {0x1B, 'S', 'E', 4, 0, 0, 0, 0, 0},
        {0x1B, 0x48, 0x52, 0x02, 0x00, 0x00, 0x08},  // HR 2048
        {0x1B, 'L', 'L', 2, 0, 0x00, 0x08},
        {0x1B, 'H', 'O', 2, 0, 0, 0},
        {0x1B, 'V', 'R', 2, 0, 0x55, 0x05},  // 1365
        {0x1B, 'V', 'O', 2, 0, 0, 0},
        {0x1B, 'L', 'U', 2, 0, 0, 0x31}, {0x1B, 'L', 'U', 2, 0, 1, 0x32}, {0x1B, 'L', 'U', 2, 0, 2, 0x33},
        {0x1B, 'C', 'B', 2, 0, 0, 0x41}, {0x1B, 'C', 'B', 2, 0, 1, 0x42}, {0x1B, 'C', 'B', 2, 0, 2, 0x43},
        {0x1B, 'E', 'T', 2, 0, 0, 0x21}, {0x1B, 'E', 'T', 2, 0, 1, 0x22}, {0x1B, 'E', 'T', 2, 0, 2, 0x23},
        {0x1B, 'L', 'D', 1, 0, 0x11},
        {0x1B, 0x43, 0x41, 0x04, 0x00, 0x03, 0x53, 0x63, 0x73},  // CA 3 and film 3's bytes
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(wire(f[i]), want[i]) << f[i].letters;
    // A plain command the recorder accepts costs one status read for the error check, no SM.
    EXPECT_EQ(count(r.dev, "SM"), 0);
}

// Rows of a 512-dot band as LE frames: the packed bytes of each.
TEST(Dpalette, RowsArePackedIntoLiteralAndRepeatRuns) {
    // In the packed form a byte n below 0x80 announces n + 1 literal bytes, and 0x80 + n repeats
    // the next byte n + 1 times, so either kind covers at most 128 dots. In the worked example 82
    // 05 is three fives, 01 01 02 two literals and 81 03 two threes. The 505 dark dots left are
    // three full runs of 128 and F8 00 for the last 121.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> runs;  // (count, red value) from column 0
        Bytes packed;
    };
    // 7F announces the longest literal run, 128 bytes. The 129th value needs a run of its own, 00
    // 129, and being nonzero it does not merge with the dark dots after it.
    Bytes distinct_129 = {0x7F};
    for (int i = 0; i < 128; ++i) distinct_129.push_back(uint8_t(1 + i));
    distinct_129.insert(distinct_129.end(), {0x00, 129});
    distinct_129.insert(distinct_129.end(), {0xFF, 0, 0xFF, 0, 0xFE, 0});  // 383 zeros
    std::vector<std::pair<int, int>> distinct_runs;
    for (int i = 0; i < 129; ++i) distinct_runs.push_back({1, 1 + i});
    const std::vector<Case> cases = {
        {"worked example", {{3, 5}, {1, 1}, {1, 2}, {2, 3}},
         {0x82, 0x05, 0x01, 0x01, 0x02, 0x81, 0x03, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xF8, 0}},
        {"130 equal bytes", {{130, 9}}, {0xFF, 0x09, 0x81, 0x09, 0xFF, 0, 0xFF, 0, 0xFD, 0}},
        {"an empty row", {}, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}},
        {"129 different bytes", distinct_runs, distinct_129},
    };
    for (const Case& c : cases) {
        Rig r;
        ASSERT_EQ(r.open(0), 0);
        r.s.begin_band();
        film::draw_top_row(r.s, c.runs);
        // The setup frames of begin_band go away here; the drawn rows are still in the band and
        // leave with end_band.
        r.dev.clear_record();
        ASSERT_EQ(r.s.end_band(), 1);
        const auto le = r.frames_from("LE");
        // The list runs from the first LE to the end of the record, so a size of 16 also proves
        // that no other frame came between or after the rows.
        ASSERT_EQ(le.size(), 16u) << c.what;
        // The first two data bytes are the row number, low byte first; the packed row starts
        // behind them.
        EXPECT_EQ(Bytes(le[0].data.begin() + 2, le[0].data.end()), c.packed) << c.what;
        EXPECT_EQ(le[0].data[0] | le[0].data[1] << 8, 0) << c.what;
        EXPECT_EQ(le[15].data[0] | le[15].data[1] << 8, 15) << c.what;
        // The streamed text is evaluated only if the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(r.dev.problems().empty()) << c.what << ": " << r.dev.problems().front();
    }
}

TEST(Dpalette, LineHeaderOfAHundredPackedBytes) {
    // 67 different red values, then 1981 dark columns: 68 + 16 x 2 = 100 bytes.
    Rig r;
    ASSERT_EQ(r.open(2), 0);
    r.s.begin_band();
    host::Picture p;
    p.width = 67;
    p.height = 1;
    // The first pass sends red, so green and blue can stay 0. The values 1 to 67 all differ from
    // their neighbours and from the dark columns, which keeps them in one literal run.
    for (int k = 0; k < 67; ++k) p.rgb.insert(p.rgb.end(), {uint8_t(1 + k), 0, 0});
    r.s.begin_image({0, r.s.info().band_top, 67, 1});
    r.s.image_row(p.rgb);
    r.dev.clear_record();
    ASSERT_EQ(r.s.end_band(), 1);
    // The EC frame takes six bytes, 1B 45 43 01 00 00, and the next seven are the line's header
    // and row number. The length counts the row number too: 100 + 2 = 102, or 0x66.
    const Bytes header(r.dev.bytes().begin() + 6, r.dev.bytes().begin() + 13);  // after EC 0
    EXPECT_EQ(header, (Bytes{0x1B, 0x4C, 0x45, 0x66, 0x00, 0x00, 0x00}));
}

TEST(Dpalette, WorstCaseRowAtTheWidestPage) {
    // x y y x y y ... packs to four bytes for three dots: 5462 bytes for 4096.
    Rig r;
    // Must come before the open, which asks the recorder for its film aspect and derives the page
    // height from it.
    r.dev.set_film_aspect(4, 3);
    ASSERT_EQ(r.open(3), 0);
    r.s.begin_band();
    const int16_t top = r.s.info().band_top;
    // Each group of three dots costs 00 07 81 09. The 4096 dots make 1365 groups, 5460 bytes, and
    // one dot over, which adds 00 07. Drawing dot by dot with a colour change before each span is
    // what produces the pattern.
    for (int x = 0; x < 4096; ++x) {
        r.s.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), uint8_t(x % 3 == 0 ? 7 : 9));
        r.s.draw_span(int16_t(x), int16_t(x), top);
    }
    r.dev.clear_record();
    ASSERT_EQ(r.s.end_band(), 1);
    const auto le = r.frames_from("LE");
    ASSERT_FALSE(le.empty());
    EXPECT_EQ(le[0].data.size(), 5462u + 2);
    EXPECT_TRUE(r.dev.problems().empty());
}

// The strongest check: what the recorder rebuilt equals the page drawn.
TEST(Dpalette, ExposedPageEqualsThePageDrawnInEveryPass) {
    Rig r;
    // 21 bands of 16 rows cover 336 rows, so the 22nd band holds just 5 and the short last band is
    // tested as well.
    ASSERT_EQ(r.open(0), 0);  // 512 dots, a 3:2 film: 341 rows, not a whole number of 16-row bands
    const int y_max = r.s.info().y_max;
    ASSERT_EQ(y_max, 341);
    const host::PageFile job = film::test_page(512, y_max, 2);
    const host::JobResult result = r.run(job);
    // An ASSERT, because both exposures are indexed below.
    ASSERT_EQ(r.dev.exposures().size(), 2u);
    EXPECT_TRUE(r.dev.problems().empty()) << r.dev.problems().front();
    const film::ExpectedPage want = film::paint(job, 512, y_max);
    film::expect_exposure(r.dev.exposures()[0], want);
    film::expect_exposure(r.dev.exposures()[1], want);
    // The whole page setup goes out before each exposure; EC and row numbers restart every pass.
    EXPECT_EQ(count(r.dev, "FN"), 2);
    // pass starts at -1 so that the first EC makes it 0. Two copies give six EC frames, and the
    // remainder by 3 brings the fourth back to pass 0.
    int expected_row = 0, pass = -1;
    for (const Frame& f : r.dev.frames()) {
        if (f.letters == "EC") {
            pass = (pass + 1) % 3;
            EXPECT_EQ(f.data[0], pass);
            expected_row = 0;
        } else if (f.letters == "LE") {
            // The macro evaluates its arguments once, so the increment inside it counts each LE
            // frame once.
            EXPECT_EQ(f.data[0] | f.data[1] << 8, expected_row++);
        }
    }
    EXPECT_EQ(result.passes.back().end_result, 0);
    EXPECT_EQ(r.s.close(0), 0);
}

TEST(Dpalette, CopiesZeroExposesOnce) {
    Rig r;
    ASSERT_EQ(r.open(0), 0);
    // A copies value of 0 still has to produce one complete exposure, as a value of 1 does.
    r.run(film::test_page(512, r.s.info().y_max, 0));
    EXPECT_EQ(r.dev.exposures().size(), 1u);
}

TEST(Dpalette, ANoticeIsReportedAtTheNextBeginBand) {
    struct Case {
        const char* what;
        std::vector<std::string> is_replies;
        bool no_second_reply;
        int queries;
    };
    // Bit 1 is the value 2: 06 has it set and 04 does not. The first case stops at its third reply
    // and leaves 01 unread. The second never sees the bit clear and ends at the limit of 64
    // queries. In the third the second query goes unanswered and no further one follows.
    const std::vector<Case> cases = {
        {"asked until bit 1 clears", {"\x06", "\x06", "\x04", "\x01"}, false, 3},
        {"a recorder that keeps bit 1 set", {"\x06"}, false, 64},
        {"no reply ends the asking", {"\x06"}, true, 2},
    };
    for (const Case& c : cases) {
        Rig r;
        r.dev.set_is_replies(c.is_replies);
        // The 2 selects the second IS, which matches the two queries expected of this case.
        if (c.no_second_reply) r.dev.inject_error({"IS", 2, " BUSY"});
        ASSERT_EQ(r.open(0), 0);
        // The band calls are made by hand here, without the job runner, so the copy count has to
        // be written into the info block directly.
        r.s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), 1);
        // Three passes of 22 bands; the exposure ends at the last end_band, which
        // asks the host back although no copy is left.
        for (int band = 1; band < 3 * 22; ++band) {
            ASSERT_EQ(r.s.begin_band(), 0);
            ASSERT_EQ(r.s.end_band(), 1);
        }
        r.s.begin_band();
        EXPECT_EQ(r.s.end_band(), 1) << c.what;
        // Counted before the next begin_band, so the asking must be over when the last end_band
        // returns.
        EXPECT_EQ(r.dev.is_queries(), c.queries) << c.what;
        // The notice comes out as result 8 in place of a new band, and the end_band after it
        // returns 0, which ends the job.
        EXPECT_EQ(r.s.begin_band(), 8) << c.what;
        EXPECT_EQ(r.s.end_band(), 0) << c.what;
    }
}

TEST(Dpalette, ANoticeLeftByAnAbandonedJobDoesNotStartTheNext) {
    Rig r;
    r.dev.set_is_replies({"\x04"});
    ASSERT_EQ(r.open(0), 0);
    r.s.write_info_field<uint8_t>(offsetof(DriverInfo, copies), 1);
    // Stops right after the last end_band: the notice has been read from the recorder but no
    // begin_band has reported it yet.
    for (int band = 0; band < 3 * 22; ++band) {
        r.s.begin_band();
        r.s.end_band();
    }
    EXPECT_EQ(r.s.close(1), 0);
    // From here the recorder has nothing to report, so an 8 from the next begin_band could come
    // only from state kept across the close.
    r.dev.set_is_replies({"\x01"});
    // Calls the session's own open, since the options and the configuration file are still in
    // place from the first one.
    ASSERT_EQ(r.s.open(), 0);
    EXPECT_EQ(r.s.begin_band(), 0);
}
}  // namespace
