// The host's stand-in for the plotter's clipping program, and the HP-GL decoder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "emulator/dos.h"
#include "emulator/machine.h"
#include "host/decoders/hpgl_decoder.h"
#include "host/shapecut.h"

namespace {
using host::SpoolBlock;
using host::SpoolRecord;

// The 0 is the byte between pen and width. A record is twelve bytes: four 16-bit coordinates, two
// single bytes and a 16-bit width, which is where the 12 in the file sizes checked by TestModes
// comes from.
SpoolRecord rec(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pen = 1, uint16_t width = 10) {
    return {x1, y1, x2, y2, pen, 0, width};
}
// Four edges head to tail from the corner x0, y0 and back to it, so the records form a closed ring
// that a fill block can use as an area.
std::vector<SpoolRecord> square(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t pen = 1) {
    return {rec(x0, y0, x1, y0, pen), rec(x1, y0, x1, y1, pen), rec(x1, y1, x0, y1, pen), rec(x0, y1, x0, y0, pen)};
}
// The closing NUL is part of the command: Clipper::run refuses a text that has none.
std::vector<uint8_t> bytes_of(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// The order of the members matters: dos is built on machine, so machine has to come first. Each
// Drive has its own clipper, so settings and the command list don't carry over from one case to
// the next.
struct Drive {
    emu::Machine machine;
    emu::Dos dos{machine};
    host::Clipper clipper;
    int16_t run(const std::string& command) { return clipper.run(bytes_of(command), dos); }
    // Only the blocks are passed on. A test that needs the reader's complete flag has to call
    // read_spool_blocks itself.
    std::vector<SpoolBlock> blocks(const std::string& path) { return host::read_spool_blocks(dos.file(path)).blocks; }
};

// Segments as comparable tuples, ends in a fixed order.
using Seg = std::array<int, 5>;
// Flattens the blocks, so a comparison depends neither on where one block ends nor on the order or
// direction of the lines. Duplicates stay, so a line drawn twice has to be expected twice. Width
// is not compared.
std::vector<Seg> segments(const std::vector<SpoolBlock>& blocks) {
    std::vector<Seg> s;
    for (const SpoolBlock& b : blocks) {
        EXPECT_EQ(b.tag, host::TAG_LINES);
        EXPECT_LE(b.records.size(), host::MAX_BLOCK_RECORDS);
        for (const SpoolRecord& r : b.records) {
            Seg g = {r.x1, r.y1, r.x2, r.y2, r.pen};
            // The end with the smaller x, then the smaller y, goes first: 150,100 to 50,100
            // becomes 50,100 to 150,100. Expected segments must be written that way round, as they
            // are sorted but not turned.
            if (std::make_pair(g[0], g[1]) > std::make_pair(g[2], g[3])) g = {r.x2, r.y2, r.x1, r.y1, r.pen};
            s.push_back(g);
        }
    }
    std::sort(s.begin(), s.end());
    return s;
}

TEST(ShapecutStandIn, TakesOnlyItsOwnCommandLine) {
    Drive d;
    d.dos.put_file("\\S\\F", host::write_spool_blocks({{host::TAG_LINES, {rec(0, 0, 1, 1)}}}));
    // The near misses include a tolerance just past 16 bits (65536), a doubled space that leaves
    // the file name empty, a relative path, a missing file and another drive. The case with del
    // also has a valid command behind the &, so the whole text has to match, not just a part of
    // it.
    const std::string cases[] = {
        "SHAPECUT", "SHAPECUT \\S\\F", "SHAPECUT \\S\\F x", "SHAPECUT \\S\\F -1", "SHAPECUT \\S\\F 65536",
        "shapecut \\S\\F 1", "del \\S\\F & SHAPECUT \\S\\F 1", "SHAPECUT \\S\\F 1 2", "SHAPECUT  1",
        "SHAPECUT ..\\F 1", "SHAPECUT \\S\\NONE 1", "SHAPECUT D:\\S\\F 1",
    };
    for (const std::string& c : cases) EXPECT_EQ(d.run(c), -1) << c;
    // A text with no NUL among its 256 bytes is refused.
    EXPECT_EQ(d.clipper.run(std::vector<uint8_t>(256, 'A'), d.dos), -1);
    // These run after the refusals and need \S\F still in place, so they would fail had the del
    // text been carried out.
    EXPECT_EQ(d.run("SHAPECUT \\S\\F 10"), 0);
    EXPECT_EQ(d.run("SHAPECUT C:\\S\\F 0"), 0);
    EXPECT_EQ(d.clipper.commands().back(), "SHAPECUT C:\\S\\F 0");
    // Refused texts are recorded too: 12 cases, the one with no NUL and the two accepted commands
    // make 15.
    EXPECT_EQ(d.clipper.commands().size(), std::size(cases) + 3);
    EXPECT_EQ(d.dos.files(), (std::vector<std::string>{"\\S\\F"}));
}

TEST(ShapecutStandIn, RewritesTheSameFileInLineBlocksOfAtMost2500) {
    Drive d;
    std::vector<SpoolRecord> many;
    // Pens run from 0 to 11, so some lie above the 8 that the output may hold.
    for (int i = 0; i < 3000; ++i) many.push_back(rec(int16_t(i), 0, int16_t(i), 9, uint8_t(i % 12)));
    // Line blocks of 2000 and 1000 records with a four-edge fill between them. The result is 2500
    // and 500, so lines are packed across the old block borders and the fill's edges are not among
    // them.
    d.dos.put_file("F", host::write_spool_blocks({{host::TAG_LINES, std::vector<SpoolRecord>(many.begin(), many.begin() + 2000)},
                                                 {host::TAG_FILL, square(-5, -5, -1, -1)},
                                                 {host::TAG_LINES, std::vector<SpoolRecord>(many.begin() + 2000, many.end())}}));
    // An equal inode number before and after shows that the file was not replaced by a new one of
    // the same name.
    struct stat before {}, after {};
    ASSERT_EQ(stat(d.dos.host_path("F")->c_str(), &before), 0);
    d.clipper.set_settings({host::ClipperMode::keep_lines, std::nullopt});
    EXPECT_EQ(d.run("SHAPECUT F 10"), 0);
    ASSERT_EQ(stat(d.dos.host_path("F")->c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten in place";
    const auto blocks = d.blocks("F");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].records.size(), 2500u);
    EXPECT_EQ(blocks[1].records.size(), 500u);
    for (const SpoolBlock& b : blocks)
        for (const SpoolRecord& r : b.records) EXPECT_LE(r.pen, 8);
}

TEST(ShapecutReference, AreasAndThickLinesHideWhatIsUnderThem) {
    // Blocks are listed in drawing order, and an area hides only what was recorded before it.
    struct Case {
        const char* name;
        std::vector<SpoolBlock> recorded;
        uint16_t tolerance;
        std::vector<Seg> expected;
    };
    // Hatching starts on the bottom edge and stops short of the top: y = 0, 10, ..., 90. The line
    // at y = 0 is therefore expected twice, once as hatch and once as edge, which makes 14
    // segments with the four edges.
    std::vector<Seg> hatch_square;  // the square 50..150 x 0..100, hatched every 10
    for (int y = 0; y < 100; y += 10) hatch_square.push_back({50, y, 150, y, 2});
    for (Seg s : {Seg{50, 0, 150, 0, 2}, Seg{150, 0, 150, 100, 2}, Seg{50, 100, 150, 100, 2}, Seg{50, 0, 50, 100, 2}})
        hatch_square.push_back(s);
    auto with = [](std::vector<Seg> a, std::vector<Seg> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Both rings go into one block, since the even-odd rule counts crossings over the rings
    // together. On y = 50 the area covers x 0 to 25 and 75 to 100, and the line shows from 25 to
    // 75.
    std::vector<SpoolRecord> nested = square(0, 0, 100, 100);
    for (const SpoolRecord& r : square(25, 25, 75, 75)) nested.push_back(r);
    // The square spans x 50 to 150, so a line from 0 to 200 keeps 0 to 50 and 150 to 200. A thick
    // line of width 20 at y = 50 covers y 40 to 60 and isn't lengthened at its ends.
    const Case cases[] = {
        {"a fill cuts the line under it and adds edges and hatch",
         {{host::TAG_LINES, {rec(0, 50, 200, 50, 1)}}, {host::TAG_FILL, square(50, 0, 150, 100, 2)}},
         10,
         with({{0, 50, 50, 50, 1}, {150, 50, 200, 50, 1}}, hatch_square)},
        {"tolerance 0 hatches every 10",
         {{host::TAG_LINES, {rec(0, 50, 200, 50, 1)}}, {host::TAG_FILL, square(50, 0, 150, 100, 2)}},
         0,
         with({{0, 50, 50, 50, 1}, {150, 50, 200, 50, 1}}, hatch_square)},
        {"lines after an area stay whole",
         {{host::TAG_WHITE_FILL, square(50, 0, 150, 100)}, {host::TAG_LINES, {rec(0, 50, 200, 50, 1)}}},
         10,
         {{0, 50, 200, 50, 1}}},
        {"a white area only hides",
         {{host::TAG_LINES, {rec(0, 50, 200, 50, 1)}}, {host::TAG_WHITE_FILL, square(50, 0, 150, 100)}},
         10,
         {{0, 50, 50, 50, 1}, {150, 50, 200, 50, 1}}},
        {"rings are even-odd: the hole shows the line",
         {{host::TAG_LINES, {rec(0, 50, 100, 50, 3)}}, {host::TAG_WHITE_FILL, nested}},
         10,
         {{25, 50, 75, 50, 3}}},
        {"a thick white line hides a band of its width",
         {{host::TAG_LINES, {rec(100, 0, 100, 100, 4)}}, {host::TAG_THICK_WHITE, {rec(0, 50, 200, 50, 8, 20)}}},
         10,
         {{100, 0, 100, 40, 4}, {100, 60, 100, 100, 4}}},
        {"a thick line adds its outline and hatch",
         {{host::TAG_THICK, {rec(0, 50, 100, 50, 5, 20)}}},
         10,
         {{0, 40, 0, 60, 5}, {0, 40, 100, 40, 5}, {0, 40, 100, 40, 5}, {0, 50, 100, 50, 5}, {0, 60, 100, 60, 5},
          {100, 40, 100, 60, 5}}},  // hatch lines from the bottom edge up, as the direct hatch
    };
    for (const Case& c : cases) {
        std::vector<Seg> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(segments(host::reference_clip(c.recorded, c.tolerance)), expected) << c.name;
    }
}

TEST(ShapecutStandIn, TestModes) {
    const std::vector<SpoolBlock> recorded = {{host::TAG_LINES, {rec(0, 0, 10, 0, 1)}},
                                              {host::TAG_THICK, {rec(0, 100, 10, 100, 2, 20)}}};
    // The count modes are checked by size alone, a 4-byte block header plus 12 bytes a record:
    // 2501 records give 30016 bytes, and 5462 give 65548, more than a 16-bit size can hold.
    struct Case {
        std::string mode;
        int16_t status;
        std::function<void(const std::vector<uint8_t>&)> check;
    } cases[] = {
        {"keep-file", 0, [&](auto& f) { EXPECT_EQ(f, host::write_spool_blocks(recorded)); }},
        {"retag-lines,status=3", 3,
         [](auto& f) {
             // The thin and the thick record end up together in a single block, whereas keep-lines
             // leaves just the thin one.
             const auto b = host::read_spool_blocks(f).blocks;
             ASSERT_EQ(b.size(), 1u);
             EXPECT_EQ(b[0].records.size(), 2u);
         }},
        {"keep-lines,status=-1", -1, [](auto& f) { EXPECT_EQ(segments(host::read_spool_blocks(f).blocks).size(), 1u); }},
        {"zero-count", 0,
         [](auto& f) {
             const auto b = host::read_spool_blocks(f).blocks;
             EXPECT_TRUE(b.front().records.empty());
             EXPECT_TRUE(b.back().records.empty());
         }},
        {"count-2501", 0, [](auto& f) { EXPECT_EQ(f.size(), 4u + 12 * 2501); }},
        {"count-5462", 0, [](auto& f) { EXPECT_EQ(f.size(), 4u + 12 * 5462); }},
        {"truncated-tail", 0,
         [](auto& f) {
             const auto c = host::read_spool_blocks(f);
             EXPECT_FALSE(c.complete);
         }},
    };
    for (const Case& c : cases) {
        Drive d;
        d.dos.put_file("F", host::write_spool_blocks(recorded));
        // The parse result is dereferenced unchecked, so every mode in the table must be one the
        // parser accepts.
        d.clipper.set_settings(*host::parse_clipper_settings(c.mode));
        EXPECT_EQ(d.run("SHAPECUT F 10"), c.status) << c.mode;
        c.check(d.dos.file("F"));
    }
    // Kept out of the table because the checks there read the file afterwards. The status is 0
    // although the file is gone, so success alone doesn't promise a result to read.
    Drive gone;
    gone.dos.put_file("F", {});
    gone.clipper.set_settings(*host::parse_clipper_settings("file-gone"));
    EXPECT_EQ(gone.run("SHAPECUT F 10"), 0);
    EXPECT_FALSE(gone.dos.exists("F"));
    for (const char* bad : {"", "nonsense", "keep-file,status=6", "keep-file,status=", "reference,x=1"})
        EXPECT_FALSE(host::parse_clipper_settings(bad)) << bad;
}

// Unlike bytes_of, adds no NUL.
std::vector<uint8_t> stream(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(HpglDecoder, StrokesPerCopyInPlotterUnits) {
    using decoders::PenStroke;
    // IP and SC span equal distances (10380 - 380 = 10000), so they only shift the origin: PD10,0
    // in the first copy lands on 390,110. In the second, IW ends at x = 100 and cuts the stroke to
    // 200 there.
    const auto copies = decoders::decode_hpgl(
        stream("INSPPU;VS20IP380,110,10380,7510;SCIW380,110,10380,7510;SC0,10000,0,7400;PUSP2PU;PU0,0PD10,0,10,"
               "10PUSP8PU;PU5,5PD6,6PUSP;IP0,250,10000,7650;SCIW0,250,100,260;SC0,10000,0,7400;PUSP1PU;PU0,0PD200,"
               "0PUSPIN;"));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].strokes, (std::vector<PenStroke>{{2, 380, 110, 390, 110}, {2, 390, 110, 390, 120}, {8, 385, 115, 386, 116}}));
    EXPECT_EQ(copies[1].strokes, (std::vector<PenStroke>{{1, 0, 250, 100, 250}})) << "cut at the input window";
    // The plotter's own place after IN, its origin, is where a pen that never moved goes down from.
    EXPECT_EQ(decoders::decode_hpgl(stream("INSPPU;IP0,0,10,10;SC0,10,0,10;SP1;PU;PD1,1"))[0].strokes,
              (std::vector<PenStroke>{{1, 0, 0, 1, 1}}));
    const char* bad[] = {
        "IP0,0,10,10;SC0,10,0,10;SP1;PD1,1",           // pen down before the plotter was initialised
        "INSPPU;IP0,0,10,10;SC0,10,0,10;PU0,0PD1,1",   // no pen selected
        "INSPPU;AA;",                                  // a command the module never sends
        "INSPPU;IP0,0,10,10;SC0,10,0,10;SP1;PU0,0PD1", // an odd number of coordinates
        "INSPPU;IP0,0,10,10;SC0,5,0,10;",              // a scale other than one unit a unit
        "IN;\x01",
    };
    for (const char* b : bad) EXPECT_THROW(decoders::decode_hpgl(stream(b)), decoders::DecodeError) << b;
}

// A copy drawn at 10 plotter units a pixel: white paper, each stroke in its pen's colour.
TEST(HpglDecoder, CopyPictureInPenColours) {
    // Strokes are in plotter units, not relative to the window: y = 250 is the bottom row. Pen 1
    // takes the first colour, pen 2 the second.
    decoders::PlottedCopy copy{0, 250, 10000, 7650, {{2, 0, 250, 100, 250}, {1, 500, 300, 500, 400}}};
    const std::vector<std::array<uint8_t, 3>> colours = {{10, 20, 30}, {200, 0, 0}};
    const decoders::RgbImage image = decoders::draw_copy(copy, colours, 10);
    // Both borders count: 10000 / 10 + 1 columns and 7400 / 10 + 1 rows. A wrong size ends the
    // test here, before pixel indexes the buffer by it.
    ASSERT_EQ(image.width, 1001);
    ASSERT_EQ(image.height, 741);
    auto pixel = [&](int x, int y) {  // y up from the bottom row
        // The image is stored top row first with three bytes a pixel, so y = 0 is row 740.
        const uint8_t* p = &image.rgb[(size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * 3];
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(5, 0), (std::array<uint8_t, 3>{200, 0, 0}));
    // The pen 1 stroke is at column 500 / 10 = 50 and covers rows (300 - 250) / 10 = 5 to 15.
    EXPECT_EQ(pixel(50, 8), (std::array<uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(pixel(30, 30), (std::array<uint8_t, 3>{255, 255, 255}));
}

}  // namespace
