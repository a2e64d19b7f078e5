// The decoder of the PCL5 and colour printers' streams: what it prints, and
// where it stops on bytes no such printer would accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/decoders/decoders.h"

namespace {
using decoders::Dialect;
using decoders::DecodeError;
using decoders::INK_C;
using decoders::INK_K;
using decoders::INK_M;
using decoders::INK_Y;
using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Dot {
    int x, y;
    uint8_t ink;
};

struct DecodeCase {
    const char* name;
    Dialect dialect;
    std::string stream;
    std::vector<Dot> dots;  // every inked dot of the first page, in x then y order
};

const std::string NUL(1, '\0');
const std::string HPGL_PAGE = "\x1b*t300R\x1b*v1N\x1b%0BIN;SP1;PU;TR0;SC0,20,0,20;IW0,0,20,20;";
const std::string HPGL_END = "PU;SP;IN;\x1b%A\x0c";

const DecodeCase DECODE_CASES[] = {
    // A raster page, and a second one whose row starts raster graphics itself.
    {"pcl5_rows_then_implicit_start", Dialect::pcl5,
     "\x1b*t300R\x1b*r0A\x1b*b1W\x80\x1b*b2W" + NUL + "\x01\x1b*rB\x1b&l1X\x0c\x1b*b1W\x40\x0c",
     {{0, 0, INK_K}, {15, 1, INK_K}}},
    // A filled square: inside and on its outline; y up from the SC frame's top.
    {"hpgl_fill", Dialect::pcl5, HPGL_PAGE + "SP1PU2,2;PM0;PD4,2,4,4,2,4,2,2,;PM2;FT10,100;FP;" + HPGL_END,
     {{2, 16, INK_K}, {2, 17, INK_K}, {2, 18, INK_K}, {3, 16, INK_K}, {3, 17, INK_K}, {3, 18, INK_K},
      {4, 16, INK_K}, {4, 17, INK_K}, {4, 18, INK_K}}},
    {"hpgl_fill_in_the_input_window", Dialect::pcl5,
     "\x1b*t300R\x1b%0BIN;SP1;SC0,20,0,20;IW0,0,1,1;PU0,0;PM0;PD9,0,9,9,0,9,;PM2;FP;" + HPGL_END,
     {{0, 19, INK_K}, {0, 20, INK_K}, {1, 19, INK_K}, {1, 20, INK_K}}},
    // Two sub-polygons, one inside the other: even-odd leaves a hole but
    // keeps the inner outline.
    {"hpgl_path_with_a_hole", Dialect::pcl5,
     HPGL_PAGE + "PU0,0;PM0;PD4,0,4,4,0,4,PM1;PU1,1;PD3,1,3,3,1,3,PM2;FT10,100;FP;" + HPGL_END,
     {{0, 16, INK_K}, {0, 17, INK_K}, {0, 18, INK_K}, {0, 19, INK_K}, {0, 20, INK_K}, {1, 16, INK_K},
      {1, 17, INK_K}, {1, 18, INK_K}, {1, 19, INK_K}, {1, 20, INK_K}, {2, 16, INK_K}, {2, 17, INK_K},
      {2, 19, INK_K}, {2, 20, INK_K}, {3, 16, INK_K}, {3, 17, INK_K}, {3, 18, INK_K}, {3, 19, INK_K},
      {3, 20, INK_K}, {4, 16, INK_K}, {4, 17, INK_K}, {4, 18, INK_K}, {4, 19, INK_K}, {4, 20, INK_K}}},
    // 0.15 mm at 300 dpi is under two dots wide: the line itself; butt ends.
    {"hpgl_line_its_pen_width", Dialect::pcl5, HPGL_PAGE + "WU;PW0.15;PU1,5;PD4,5,;PU;" + HPGL_END,
     {{1, 15, INK_K}, {2, 15, INK_K}, {3, 15, INK_K}, {4, 15, INK_K}}},
    {"hpgl_wide_line", Dialect::pcl5, HPGL_PAGE + "WU;PW0.3;PU1,5;PD2,5,;PU;" + HPGL_END,
     {{1, 14, INK_K}, {1, 15, INK_K}, {1, 16, INK_K}, {2, 14, INK_K}, {2, 15, INK_K}, {2, 16, INK_K}}},
    // A raster image at the cursor, cut at its width; its white covers (opaque).
    {"raster_image_at_the_cursor", Dialect::pcl5,
     HPGL_PAGE + "SP1PU0,0;PM0;PD9,0,9,20,0,20,;PM2;FP;\x1b%1A\x1b*p5x7Y\x1b*r0F\x1b*r3S\x1b*r2T\x1b*r1A\x1b*b1W\xa0" +
         "\x1b*b1W" + NUL + "\x1b*b1W" + NUL + "\x1b*rB\x1b%0B" + HPGL_END,
     {}},
    // Three planes of light: a dot takes the inks of the colours that are off;
    // the row's unsent bytes are zero, to the paper's width (letter: 1440 at 180 dpi).
    {"colour_planes", Dialect::pcl_colour,
     "\x1b*r3U\x1b*b2M\x1b&l2A\x1b*t180R\x1b*p-22Y\x1b*r1A\x1b*b002V" + NUL + "\xf0\x1b*b000V\x1b*b004W\xff\xff" +
         NUL + "\x0f\x0c",
     {}},
};

TEST(PclDecoder, PrintsWhatTheStreamSays) {
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.name);
        const decoders::PrintedJob job = decoders::decode(c.dialect, bytes(c.stream));
        ASSERT_GE(job.pages.size(), 1u);
        const decoders::PrintedPage& page = job.pages[0];
        if (std::string(c.name) == "raster_image_at_the_cursor") {
            // The fill's columns 0..9, rows 0..20, with the image's row 7: dots
            // 5 and 7 ink, 6 white; its second row, wholly white, at row 8; a
            // third row beyond its height is dropped.
            const decoders::PageImage im = page.to_image(300, 300, 10, 21);
            for (int y = 0; y <= 20; ++y)
                for (int x = 0; x <= 9; ++x) {
                    const bool white = (y == 7 && x == 6) || (y == 8 && x >= 5 && x <= 7);
                    EXPECT_EQ(im.at(x, y), white ? 0 : INK_K) << x << ", " << y;
                }
            continue;
        }
        if (std::string(c.name) == "colour_planes") {
            // Red F0, green nothing, blue FF FF 0F; no dot past the paper's 1440.
            const decoders::PageImage im = page.to_image(180, 180, 1440, 1);
            EXPECT_EQ(im.at(0, 0), INK_M);                      // red and blue light
            EXPECT_EQ(im.at(4, 0), INK_C | INK_M);              // blue light
            EXPECT_EQ(im.at(15, 0), INK_C | INK_M);
            EXPECT_EQ(im.at(16, 0), INK_C | INK_M | INK_Y);     // no light
            EXPECT_EQ(im.at(20, 0), INK_C | INK_M);
            EXPECT_EQ(im.at(1439, 0), INK_C | INK_M | INK_Y);   // the row's zero fill
            continue;
        }
        std::vector<Dot> got;
        for (const auto& [y, row] : page.rows)
            for (size_t x = 0; x < row.size(); ++x)
                if (row[x]) got.push_back({int(x), y, row[x]});
        std::sort(got.begin(), got.end(), [](const Dot& a, const Dot& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        ASSERT_EQ(got.size(), c.dots.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.dots[i].x) << i;
            EXPECT_EQ(got[i].y, c.dots[i].y) << i;
            EXPECT_EQ(got[i].ink, c.dots[i].ink) << i;
        }
        if (std::string(c.name) == "pcl5_rows_then_implicit_start") {
            ASSERT_EQ(job.pages.size(), 2u);
            EXPECT_EQ(job.pages[1].to_image(300, 300, 8, 1).at(1, 0), INK_K);
            EXPECT_EQ(job.settings.at("copies"), 1);
        }
    }
}

struct MalformedCase {
    const char* name;
    Dialect dialect;
    std::string stream;
    size_t offset;
};
const MalformedCase MALFORMED[] = {
    {"count_not_of_three_digits", Dialect::pcl_colour, "\x1b*r3U\x1b*b2M\x1b*r1A\x1b*b2V" + NUL + NUL, 19},
    {"control_0x80", Dialect::pcl_colour, "\x1b*b2M\x1b*b001W\x80", 12},
    {"literal_past_its_data", Dialect::pcl_colour, "\x1b*b2M\x1b*b002W\x05\x01", 12},
    {"row_decoding_past_its_width", Dialect::pcl_colour, "\x1b*b2M\x1b*t180R\x1b*b004W\x81\xff\x81\xff", 21},
    {"plain_row_past_its_width", Dialect::pcl5, "\x1b*t150R\x1b*r0A\x1b*b151W" + std::string(151, '\x01'), 19},
    {"unknown_hpgl_command", Dialect::pcl5, "\x1b%0BIN;ZZ;", 7},
    {"pcl_command_inside_hpgl", Dialect::pcl5, "\x1b%0BIN;\x1b*b1W" + NUL, 8},
    {"drawing_before_the_frame", Dialect::pcl5, "\x1b%0BIN;SP1;PD1,1;", 11},
    {"dashed_lines", Dialect::pcl5, "\x1b%0BIN;LT2;", 7},
    {"fill_type_unknown", Dialect::pcl5, "\x1b%0BIN;FT3,5;", 7},
    {"control_byte_in_hpgl", Dialect::pcl5, "\x1b%0BIN;\x80", 7},
    {"unknown_pcl_command", Dialect::pcl5, "\x1b*c5G", 4},
    {"a_fourth_plane", Dialect::pcl_colour, "\x1b*r3U\x1b*b000V\x1b*b000V\x1b*b000V", 25},
    {"hpgl_in_the_raster_printers", Dialect::pcl_raster, "\x1b%0BIN;", 2},
};

TEST(PclDecoder, MalformedStreamsSayWhereAndWhat) {
    for (const MalformedCase& c : MALFORMED) {
        SCOPED_TRACE(c.name);
        try {
            decoders::decode(c.dialect, bytes(c.stream));
            ADD_FAILURE() << "decoded without complaint";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.offset, c.offset) << e.what();
        }
    }
}

}  // namespace
