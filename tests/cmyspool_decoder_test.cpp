// The colour spool decoder on hand-made streams: what it paints, and where and
// why it stops on malformed bytes.
#include <gtest/gtest.h>

#include "cmyspool_support.h"
#include "host/decoders/cmyspool_decoder.h"

namespace {
using namespace cmy;
using decoders::CmyspoolDevice;
using decoders::CmyspoolRecords;
using decoders::PageImage;

// Feeds byte streams built by hand to the spool decoder and checks single dots of the resulting
// pages, or the offset and message of the error it throws. Vector streams start with a common
// opening, add drawing packets and end with page and job ends; raster streams give yellow, magenta
// and cyan planes in turn. Vector y counts upward while image rows count downward, so a vector dot
// at y appears in row height - 1 - y.
constexpr uint8_t ALL = decoders::INK_C | decoders::INK_M | decoders::INK_Y;
const CmyspoolDevice SMALL_DEVICE = {40, 30, CmyspoolRecords::as_stored};

// These are 28 bytes, so the first command after them sits at offset 28, which the malformed cases
// below rely on.
const Bytes OPEN = START_PAGE + packet(0x24, {1});

TEST(CmyspoolDecoder, PaintsVectorPagesOpaquelyWithYUp) {
    const std::vector<std::pair<int, int>> triangle = {{20, 2}, {30, 2}, {20, 12}};
    std::vector<int> words;
    // The polygon packet takes its corners as one flat list of words, x before y.
    for (auto [x, y] : triangle) words.push_back(x), words.push_back(y);
    const Bytes stream = OPEN + line_width(3) + line_colour(2) + line(5, 20, 10, 20) +  // red, 3 dots wide
                         fill_colour(1) + box(0, 0, 3, 1) + fill_colour(0) + box(1, 0, 1, 0) +  // white over black
                         fill_colour(6) + packet(0x12, words) + END_PAGE + END_JOB;
    const std::vector<PageImage> pages = decoders::decode_cmyspool_pages(SMALL_DEVICE, stream);
    ASSERT_EQ(pages.size(), 1u);
    const PageImage& p = pages[0];
    // Lets the checks use the stream's upward y: on the 30 row device, y = 0 is image row 29.
    auto at = [&](int x, int y) { return p.at(x, SMALL_DEVICE.height - 1 - y); };
    for (int x = 4; x <= 11; ++x)
        for (int y = 18; y <= 22; ++y)
            EXPECT_EQ(at(x, y), (x >= 4 && x <= 11 && y >= 19 && y <= 21) ? decoders::INK_M | decoders::INK_Y : 0)
                << x << "," << y;
    EXPECT_EQ(at(0, 0), ALL);
    // White was painted last and must remove the black beneath it, not merely add no ink.
    EXPECT_EQ(at(1, 0), 0);
    EXPECT_EQ(at(3, 1), ALL);
    // The polygon covers its corners, its edges and its inside, nothing beyond.
    for (auto [x, y] : triangle) EXPECT_EQ(at(x, y), decoders::INK_C);
    // The slanted edge is x + y = 32. (22, 5) sums to 27 and lies inside, (29, 10) sums to 39 and
    // lies beyond it, and (19, 5) is left of the upright edge at x = 20.
    EXPECT_EQ(at(22, 5), decoders::INK_C);
    EXPECT_EQ(at(29, 10), 0);
    EXPECT_EQ(at(19, 5), 0);
}

TEST(CmyspoolDecoder, RasterPagesAndPrinterCopies) {
    // Yellow: a run-length row; magenta: blank; cyan: a raw row. Three copies.
    const Bytes stream = Bytes{0x1B, 0x11, 0x00, 0x02, 0x00, 0x02} + Bytes{0x1B, 0x4C, 0x00, 0x01, 0x01, 0xF0} +
                         Bytes{0x0C, 0x0A, 0x0C} + Bytes{0x1B, 0x4B, 0x00, 0x01, 0x80} + Bytes{0x04};
    // The blank magenta plane still sends one empty row, 0x0A, because the three planes must have
    // the same number of rows. Yellow 0xF0 covers dots 0 to 3 and cyan 0x80 just dot 0, so dot 0
    // has both inks and dot 3 yellow alone.
    const std::vector<PageImage> pages = decoders::decode_cmyspool_pages(SMALL_DEVICE, stream);
    ASSERT_EQ(pages.size(), 3u);
    for (const PageImage& p : pages) {
        ASSERT_EQ(p.height, 1);
        EXPECT_EQ(p.at(0, 0), decoders::INK_Y | decoders::INK_C);
        EXPECT_EQ(p.at(3, 0), decoders::INK_Y);
        EXPECT_EQ(p.at(12, 0), 0);
    }
}

// drvhost's form: every page the whole device area, one unit per dot, whatever
// resolution it is drawn at.
TEST(CmyspoolDecoder, PrintedJobCoversTheDeviceArea) {
    // A single dot in the far corner, x = 1599 and y = 1999. It must come out in row 0, which
    // checks the page size and the flip together.
    const Bytes stream = OPEN + fill_colour(4) + box(1599, 1999, 1599, 1999) + END_PAGE + END_JOB;
    const std::optional<decoders::PrintedJob> job = decoders::decode_cmyspool("cmyspool-small", stream);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->pages.size(), 1u);
    const PageImage image = job->pages[0].to_image(240, 240);
    EXPECT_EQ(image.width, 1600);
    EXPECT_EQ(image.height, 2000);
    EXPECT_EQ(image.at(1599, 0), decoders::INK_C | decoders::INK_M);
    // A device name that is not a colour spool one gives an empty result instead of an exception.
    EXPECT_FALSE(decoders::decode_cmyspool("pcl-300", stream));
}

TEST(CmyspoolDecoder, MalformedStreamsSayWhereAndWhat) {
    // offset is the position the error must report, and what is a piece of its message, so the
    // rest of the wording is free to change.
    struct Case {
        CmyspoolRecords records;
        Bytes stream;
        size_t offset;
        const char* what;
    };
    // A truncated stream is reported at its end: a line packet is 2 bytes plus 4 words, so 28 + 10
    // = 38. Errors that show up once a raster page is complete, such as unequal planes or 6 bytes
    // making 48 dots on a device of 40, point at the page's first byte, 0.
    const Case cases[] = {
        {CmyspoolRecords::as_stored, {0x05}, 0, "outside any page"},
        {CmyspoolRecords::as_stored, {0x1B, 0x12}, 1, "neither the vector prefix"},
        {CmyspoolRecords::as_stored, OPEN + Bytes{0x03, 0x00}, 28, "unknown vector command"},
        {CmyspoolRecords::as_stored, OPEN + packet(0x0C, {1, 2, 3}), 28, "line packet of 3 words"},
        {CmyspoolRecords::as_stored, OPEN + packet(0x28, {9}), 28, "palette index 9"},
        {CmyspoolRecords::as_stored, OPEN + Bytes{0x16, 0x04, 0x01, 0x00}, 32, "stream ends inside"},
        {CmyspoolRecords::as_stored, OPEN + line(1, 1, 2, 2), 38, "ends inside a vector page"},
        {CmyspoolRecords::as_stored, OPEN + line(1, 1, 2, 2) + END_JOB, 38, "job ends inside a drawn page"},
        {CmyspoolRecords::as_stored, {0x02, 0x0A, 0x0C, 0x0A, 0x0C, 0x0A}, 6, "inside the cyan plane"},
        {CmyspoolRecords::as_stored, {0x02, 0x0A, 0x0C, 0x0C, 0x04}, 0, "planes of 1, 0 and 0 rows"},
        {CmyspoolRecords::as_stored, {0x02, 0x55}, 1, "begins no row record"},
        {CmyspoolRecords::as_stored, {0x02, 0x1B, 0x4C, 0x01}, 3, "third byte is not 0"},
        {CmyspoolRecords::as_stored, {0x02, 0x1B, 0x4B, 0x00, 0x09, 0xFF, 0x0C, 0x0C, 0x04}, 9, "9 bytes announced"},
        {CmyspoolRecords::as_stored, Bytes{0x02, 0x1B, 0x4B, 0x00, 0x06} + Bytes(6, 1) + Bytes{0x0C, 0x0A, 0x0C, 0x0A, 0x04},
         0, "past the device's width"},
        {CmyspoolRecords::expanded, {0x02, 0x1B, 0x4C, 0x00, 0x01, 0x01, 0xFF}, 1, "never sent"},
        {CmyspoolRecords::fixed_rows, {0x02, 0x1B, 0x4B, 0x00, 0x01, 0x80}, 1, "row of 1 bytes, not 216"},
        {CmyspoolRecords::fixed_rows, Bytes{0x02, 0x1B, 0x4B, 0x00, 0xD8, 0x01} + Bytes(215, 0), 1, "left margin"},
        {CmyspoolRecords::as_stored, {0x1B, 0x11, 0x00, 0x01, 0x07}, 4, "copies command"},
    };
    for (const Case& c : cases) {
        // Built anew for each case because the accepted row records depend on the device: the same
        // bytes can be valid as stored and an error with fixed rows.
        const CmyspoolDevice device = {40, 30, c.records};
        try {
            decoders::decode_cmyspool_pages(device, c.stream);
            // Reached when the decoder accepts the stream. Without it, a malformed stream that
            // raised no error would pass unnoticed.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const decoders::DecodeError& e) {
            EXPECT_EQ(e.offset, c.offset) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

}  // namespace
