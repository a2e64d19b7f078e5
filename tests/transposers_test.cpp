// The print-head transposers in a module: random strips turned into columns and
// read back bit by bit through each format's own rule, for every head geometry
// and stride the back ends use.
#include <gtest/gtest.h>

#include <random>

#include "emulator/driver_session.h"

namespace {
using emu::DriverSession;

const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/transposer-fixture.drv";
constexpr uint16_t COLUMN_BUFFER_BYTES = 19008;
constexpr uint8_t UNTOUCHED = 0xA5;

// Where row r of a strip lands: byte r / rows_per_byte of the column, at bit
// top_bit - r % rows_per_byte, or at bit r for the 7-dot head.
struct Geometry {
    const char* name;
    uint16_t transposer;
    int rows, bytes_per_column, rows_per_byte, top_bit;
    bool top_row_low;
    int byte_of(int r) const { return r / rows_per_byte; }
    uint8_t mask_of(int r) const {
        return uint8_t(1u << (top_row_low ? r % rows_per_byte : top_bit - r % rows_per_byte));
    }
};
const Geometry EIGHT = {"transpose_8", 0, 8, 1, 8, 7, false};
const Geometry TWENTY_FOUR = {"transpose_24", 1, 24, 3, 8, 7, false};
const Geometry SIXBIT = {"transpose_sixbit24", 2, 24, 4, 6, 5, false};
const Geometry SEVEN = {"transpose_7", 3, 7, 1, 7, 0, true};

struct Case {
    Geometry geometry;
    uint16_t row_bytes;
    uint16_t stride;
    int16_t last_column_byte;
    int density;     // in 256: how many source bytes hold dots
    uint16_t start;  // where the strip and the columns start in their segments
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.geometry.name << " row_bytes " << c.row_bytes << " stride " << c.stride << " last "
        << c.last_column_byte << " start " << c.start;
}

class Transposer : public testing::TestWithParam<Case> {
protected:
    DriverSession s{FIXTURE};
    void SetUp() override { s.open(); }

    void load_strip(const std::vector<uint8_t>& strip) {
        for (size_t at = 0; at < strip.size(); at += 4096) {
            const size_t n = std::min<size_t>(4096, strip.size() - at);
            emu::HostBuffer b = s.host().put(std::vector<uint8_t>(strip.begin() + at, strip.begin() + at + n));
            s.call(slot::image_row, {b.offset, b.segment, uint16_t(at), uint16_t(n)});
            s.host().reset_buffers();
        }
    }
    int16_t transpose(const Case& c) {
        s.set_option(1, c.geometry.transposer);
        s.set_option(2, c.stride);
        s.set_option(3, uint16_t(c.last_column_byte));
        s.set_option(4, UNTOUCHED);
        s.set_option(5, c.start);
        return int16_t(s.call(slot::end_band, {}));
    }
    std::vector<uint8_t> column_buffer() {
        s.channel().clear();
        s.call(slot::draw_span, {0, COLUMN_BUFFER_BYTES});
        return s.channel().stream();
    }
};

TEST_P(Transposer, RandomStripReadsBackBitByBit) {
    const Case& c = GetParam();
    const Geometry& g = c.geometry;
    std::mt19937 random(c.row_bytes * 131 + c.stride + g.transposer);
    std::vector<uint8_t> strip(size_t(c.stride) * (g.rows - 1) + c.row_bytes);
    for (uint8_t& b : strip) b = int(random() % 256) < c.density ? uint8_t(random()) : 0;
    std::vector<uint8_t> placed(c.start, 0xFF);  // bytes before the strip are not read
    placed.insert(placed.end(), strip.begin(), strip.end());
    load_strip(placed);

    const int16_t count = transpose(c);
    std::vector<uint8_t> out = column_buffer();
    for (size_t at = 0; at < c.start; ++at) ASSERT_EQ(out[at], UNTOUCHED) << "byte " << at << " before the columns";
    out.erase(out.begin(), out.begin() + c.start);
    const size_t written = size_t(c.last_column_byte + 1) * 8 * g.bytes_per_column;
    int expected_count = 0;
    for (int x = 0; x < (c.last_column_byte + 1) * 8; ++x) {
        for (int b = 0; b < g.bytes_per_column; ++b) {
            uint8_t expected = 0;
            for (int r = 0; r < g.rows; ++r) {
                const uint8_t source = strip[size_t(r) * c.stride + x / 8];
                if (g.byte_of(r) == b && (source & (0x80 >> (x % 8)))) expected |= g.mask_of(r);
            }
            const size_t at = size_t(x) * g.bytes_per_column + b;
            ASSERT_EQ(out[at], expected) << "column " << x << " byte " << b;
            if (expected) expected_count = int(at) + 1;
        }
    }
    EXPECT_EQ(count, expected_count) << "bytes up to the last one with a dot";
    for (size_t at = written; at < out.size(); ++at)
        ASSERT_EQ(out[at], UNTOUCHED) << "byte " << at << " lies after the columns read";
}

const Case CASES[] = {
    {EIGHT, 396, 396, 395, 40},        // ESC/P 9-pin at 72 dpi down
    {EIGHT, 396, 3 * 396, 395, 40},    // one pass of the 9-pin 216-dpi interleave
    {EIGHT, 594, 594, 120, 200},       // 8-dot strips of the 24-pin printers
    {TWENTY_FOUR, 594, 594, 593, 30},  // the widest 24-dot strip
    {TWENTY_FOUR, 297, 297, 150, 80},  // odd row_bytes
    {SIXBIT, 594, 594, 593, 30},
    {SIXBIT, 594, 594, 10, 255},
    {SEVEN, 238, 238, 237, 60},
    {SEVEN, 144, 144, 143, 256},       // every byte dotted: no zero byte skipped wrongly
    {EIGHT, 240, 240, 20, 0},          // a blank strip
    // Strip and columns off the start of their segments, at odd offsets.
    {EIGHT, 396, 3 * 396, 200, 60, 5},
    {TWENTY_FOUR, 297, 297, 296, 40, 3},
    {SIXBIT, 594, 594, 300, 50, 7},
    {SEVEN, 238, 238, 237, 90, 1},
};
INSTANTIATE_TEST_SUITE_P(Geometries, Transposer, testing::ValuesIn(CASES));

// The worked cases: one dot at the top-left; the last pin of column 9; an empty band.
TEST(TransposerEdges, SingleDotsAndEmptyBand) {
    struct Edge {
        Geometry geometry;
        int row, x;
        int16_t count;
        size_t byte;
        uint8_t value;
    };
    const Edge edges[] = {
        {EIGHT, 0, 0, 1, 0, 0x80},        {TWENTY_FOUR, 0, 0, 1, 0, 0x80}, {SIXBIT, 0, 0, 1, 0, 0x20},
        {SEVEN, 0, 0, 1, 0, 0x01},        {TWENTY_FOUR, 23, 9, 30, 29, 0x01},
        {SIXBIT, 23, 9, 40, 39, 0x01},
    };
    for (const Edge& e : edges) {
        DriverSession s(FIXTURE);
        s.open();
        std::vector<uint8_t> strip(24 * 40, 0);
        strip[size_t(e.row) * 40 + e.x / 8] = uint8_t(0x80 >> (e.x % 8));
        emu::HostBuffer b = s.host().put(strip);
        s.call(slot::image_row, {b.offset, b.segment, 0, uint16_t(strip.size())});
        s.set_option(1, e.geometry.transposer);
        s.set_option(2, 40);
        s.set_option(3, 4);
        EXPECT_EQ(int16_t(s.call(slot::end_band, {})), e.count) << e.geometry.name;
        s.call(slot::draw_span, {uint16_t(e.byte), 1});
        EXPECT_EQ(s.channel().stream().back(), e.value) << e.geometry.name;

        s.set_option(3, 0xFFFF);
        s.set_option(4, UNTOUCHED);
        EXPECT_EQ(s.call(slot::end_band, {}), 0) << e.geometry.name << ": last_column_byte -1";
        s.channel().clear();
        s.call(slot::draw_span, {0, 64});
        EXPECT_EQ(s.channel().stream(), std::vector<uint8_t>(64, UNTOUCHED)) << "column buffer untouched";
    }
}

}  // namespace
