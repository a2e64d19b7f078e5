// The compact band printers' shared pieces in a module: the ordered dither tables
// (their stated relations, and value -> entry -> pattern byte at the entry
// boundaries of every rule) and the opaque masked byte-span stores.
#include <gtest/gtest.h>

#include <bit>

#include "emulator/driver_session.h"
#include "tests/module_map.h"

namespace {
using emu::DriverSession;
using Bytes = std::vector<uint8_t>;

// Loads a small fixture driver into the emulator and checks its dither tables, masked stores,
// image rows and row records byte for byte. Table tests read the module's memory through its map
// or ask slot 20 for one pattern byte. Store tests fill the module's buffer, run one operation
// through slot 21, slot 22 or the image slots, and compare the whole buffer, so a stray write
// fails as well as a missing one. Record tests compare what slot 23 sends to the channel. One
// fixture serves all cases of a test, so each store case refills the buffer first.
const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/band-store-fixture.drv";
// The band is 8 rows of 8 bytes at 16..79, which leaves 16 guard bytes before it and 16 after it
// to show writes outside the band.
constexpr size_t BUFFER_BYTES = 96, BAND_START = 16, ROW_BYTES = 8;

struct Fixture {
    DriverSession s{FIXTURE};
    // The map must belong to the same build as the driver file, since symbols are turned into
    // addresses through it.
    ModuleMap map = ModuleMap::load("band-store-fixture");
    Fixture() { s.open(); }

    // One table as the module holds it, entry by entry.
    std::vector<Bytes> table(const std::string& name, size_t entries, size_t rows) {
        // The map gives an offset within the data segment; the host's segment turns it into a
        // linear address the machine can read.
        const uint32_t at = emu::linear(s.host().data_segment(), map.at(name).segment_offset);
        const Bytes bytes = s.machine().read(at, entries * rows);
        std::vector<Bytes> out;
        for (size_t e = 0; e < entries; ++e) out.emplace_back(bytes.begin() + e * rows, bytes.begin() + (e + 1) * rows);
        return out;
    }
    // In this fixture option 1 fills the whole buffer, guard bytes included, with the given byte.
    void fill(uint8_t b) { s.set_option(1, b); }
    // The fixture answers the draw_span slot by sending a range of its buffer to the channel.
    // Clearing the channel first keeps earlier output out of the result.
    Bytes buffer() {
        s.channel().clear();
        s.call(slot::draw_span, {0, BUFFER_BYTES});
        return s.channel().take_stream();
    }
};

int dots(const Bytes& entry) {
    int n = 0;
    for (uint8_t b : entry) n += std::popcount(b);
    return n;
}
// True when the entry has a dot where the one before it has none. Both entries must have the same
// number of rows.
bool adds_dots(const Bytes& entry, const Bytes& before) {
    for (size_t r = 0; r < entry.size(); ++r)
        if (entry[r] & ~before[r]) return true;
    return false;
}

TEST(DitherTables, HoldTheirStatedRelations) {
    Fixture f;
    const auto d17 = f.table("DITHER_17", 17, 4), d33 = f.table("DITHER_33", 33, 4);
    const auto d65 = f.table("DITHER_65", 65, 8), udk75 = f.table("UDK75_PATTERNS", 16, 4);
    // Entry 0 is full (4 rows of 8 dots) and entry 32 empty. One dot fewer each time and none
    // added means each step removes exactly one dot, so darker patterns contain the lighter ones.
    for (size_t k = 0; k < 33; ++k) {
        EXPECT_EQ(dots(d33[k]), 32 - int(k)) << "DITHER_33 entry " << k;
        if (k > 0) EXPECT_FALSE(adds_dots(d33[k], d33[k - 1])) << "DITHER_33 entry " << k << " nests in its predecessor";
    }
    for (size_t k = 0; k < 17; ++k) {
        EXPECT_EQ(d17[k], d33[2 * k]) << "DITHER_17 entry " << k;
        EXPECT_EQ(dots(d17[k]), 32 - 2 * int(k)) << "DITHER_17 entry " << k;
    }
    EXPECT_EQ(udk75[0], d17[0]);
    // The table skips DITHER_17 entry 1: its entry 1 is entry 2 there, and its last entry, 15, is
    // the blank entry 16.
    for (size_t k = 1; k < 16; ++k) EXPECT_EQ(udk75[k], d17[k + 1]) << "UDK75_PATTERNS entry " << k;

    // DITHER_65 is used as listed, its irregular entries included.
    std::vector<int> adding, repeating;
    // Each entry is compared with the one before it, so the lists name the later entry of a pair:
    // 50 and 51 repeating means 49, 50 and 51 are equal.
    for (size_t k = 1; k < 65; ++k) {
        if (adds_dots(d65[k], d65[k - 1])) adding.push_back(int(k));
        if (d65[k] == d65[k - 1]) repeating.push_back(int(k));
    }
    // The lists are exact, so smoothing out an irregular entry fails here just as a new
    // irregularity does.
    EXPECT_EQ(adding, (std::vector<int>{32, 33, 36, 47, 52}));
    EXPECT_EQ(repeating, (std::vector<int>{50, 51, 55}));
    EXPECT_EQ(dots(d65[0]), 64);
    EXPECT_EQ(dots(d65[1]), 62);
    EXPECT_EQ(dots(d65[63]), 4);
    EXPECT_EQ(dots(d65[64]), 0);
}

// Values sit on both sides of entry boundaries, so a wrong rounding term or divisor shows. D17
// with 24 gives (24 + 8) / 16 = entry 2, and UDK75 with 16 gives entry 1, which is the same
// pattern; both expect 0xDD on row 1.
TEST(DitherTables, ValuePicksEntryAndPageRowPicksPatternRow) {
    // The numbers are passed to slot 20 as its first argument and must match the fixture's own
    // numbering.
    enum Rule : uint16_t { D17 = 0, D33 = 1, D65 = 2, UDK75 = 3 };
    struct Case {
        Rule rule;
        uint16_t value;
        int16_t y;
        uint8_t pattern;  // the listed byte of the entry the value falls in
    } cases[] = {
        // (v + 4) / 8: 0..3 entry 0, 4..11 entry 1, 244..251 entry 31, 252..255 entry 32
        {D33, 0, 3, 0xFF}, {D33, 3, 3, 0xFF}, {D33, 4, 3, 0xF7}, {D33, 11, 3, 0xF7}, {D33, 12, 3, 0x77},
        {D33, 244, 0, 0x80}, {D33, 251, 0, 0x80}, {D33, 252, 0, 0x00}, {D33, 255, 0, 0x00},
        {D33, 20, 5, 0xFD},  // page row 5 is pattern row 1 (entry 3)
        // (v + 8) / 16: 0..7 entry 0, 8..23 entry 1, 248..255 entry 16
        {D17, 0, 3, 0xFF}, {D17, 7, 3, 0xFF}, {D17, 8, 3, 0x77}, {D17, 23, 1, 0xFF}, {D17, 24, 1, 0xDD},
        {D17, 247, 0, 0x88}, {D17, 248, 0, 0x00}, {D17, 255, 0, 0x00},
        // (v + 2) / 4: 0..1 entry 0, 2..5 entry 1, 250..253 entry 63, 254..255 entry 64
        {D65, 0, 1, 0xFF}, {D65, 1, 1, 0xFF}, {D65, 2, 1, 0x7F}, {D65, 5, 4, 0xFF}, {D65, 6, 4, 0xBF},
        {D65, 250, 0, 0x88}, {D65, 253, 0, 0x88}, {D65, 254, 0, 0x00}, {D65, 255, 0, 0x00},
        {D65, 29, 13, 0xF7}, {D65, 30, 13, 0x77},  // page row 13 is pattern row 5 (entries 7, 8)
        // entries 49..51 alike: grey 194..205 prints as one pattern, its neighbours differ
        {D65, 193, 4, 0x89}, {D65, 194, 4, 0x88}, {D65, 205, 1, 0x42}, {D65, 206, 1, 0x40},
        // v / 16: 0..15 entry 0, 16..31 entry 1 (DITHER_17 entry 2), 240..255 entry 15
        {UDK75, 0, 1, 0xFF}, {UDK75, 15, 1, 0xFF}, {UDK75, 16, 1, 0xDD}, {UDK75, 31, 3, 0x77},
        {UDK75, 239, 0, 0x88}, {UDK75, 240, 0, 0x00}, {UDK75, 255, 0, 0x00},
    };
    Fixture f;
    for (const Case& c : cases)
        EXPECT_EQ(f.s.call(20, {c.rule, c.value, uint16_t(c.y)}), c.pattern)
            << "rule " << c.rule << " value " << c.value << " y " << c.y;
}

// The buffer after one store: every byte as filled, but the listed bytes of row y.
Bytes expected(uint8_t fill, int16_t y, std::vector<std::pair<size_t, uint8_t>> row_bytes) {
    Bytes b(BUFFER_BYTES, fill);
    // Row 7 is the top of the band and is stored first: y = 7 starts at byte 16, y = 0 at 16 + 7 *
    // 8 = 72.
    for (auto [at, v] : row_bytes) b[BAND_START + size_t(7 - y) * ROW_BYTES + at] = v;
    return b;
}

// Dots 4..19 over fill 0x0F with pattern 0xAA show the masks. Byte 0 keeps its left half and takes
// the pattern's right half, giving 0x0A; byte 1 becomes 0xAA; byte 2 takes the left half and keeps
// the right, giving 0xAF.
TEST(MaskedStore, PatternSpanReplacesOnlyItsDots) {
    struct Case {
        const char* what;
        int16_t x_left, x_right, clip_min, clip_max;
        // Limits how far the span may reach, not the distance between rows: with 5 the span ends
        // at dot 39, yet rows still lie 8 bytes apart in the buffer.
        uint16_t row_bytes;
        uint8_t fill, even, odd;
        std::vector<std::pair<size_t, uint8_t>> row;
    } cases[] = {
        {"one dot", 10, 10, 0, 63, 8, 0x00, 0xFF, 0xFF, {{1, 0x20}}},
        {"inside one byte", 2, 4, 0, 63, 8, 0x00, 0xFF, 0xFF, {{0, 0x38}}},
        {"two part bytes and a whole one", 4, 19, 0, 63, 8, 0x0F, 0xAA, 0xAA, {{0, 0x0A}, {1, 0xAA}, {2, 0xAF}}},
        {"opaque: no-dot pattern clears", 0, 63, 0, 63, 8, 0xFF, 0x00, 0x00,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}},
        {"held to the clip window", 0, 63, 8, 15, 8, 0x00, 0xFF, 0xFF, {{1, 0xFF}}},
        {"a clip left of the page", -20, 3, -50, 63, 8, 0x00, 0xFF, 0xFF, {{0, 0xF0}}},
        {"cut at the row's last dot", 60, 70, 0, 100, 8, 0x00, 0xFF, 0xFF, {{7, 0x0F}}},
        {"a row shorter than the buffer's", 30, 63, 0, 63, 5, 0x00, 0xFF, 0xFF, {{3, 0x03}, {4, 0xFF}}},
        {"word pattern by byte parity", 12, 43, 0, 63, 8, 0x00, 0x12, 0x34,
         {{1, 0x04}, {2, 0x12}, {3, 0x34}, {4, 0x12}, {5, 0x30}}},
        {"word pattern from an even byte", 0, 15, 0, 63, 8, 0x00, 0x12, 0x34, {{0, 0x12}, {1, 0x34}}},
        {"x_left past x_right", 20, 19, 0, 63, 8, 0x00, 0xFF, 0xFF, {}},
        {"wholly left of the clip", 0, 7, 8, 63, 8, 0x00, 0xFF, 0xFF, {}},
        {"wholly past the row", 64, 70, 0, 100, 8, 0x00, 0xFF, 0xFF, {}},
    };
    Fixture f;
    for (const Case& c : cases) {
        // The first and last stored rows border the guard bytes, so a store that runs over either
        // end of the band is seen.
        for (int16_t y : {int16_t(0), int16_t(7)}) {
            f.fill(c.fill);
            // Arguments travel as 16-bit words, so negative edges go as two's complement: -20 is
            // passed as 0xFFEC and must be read back as signed.
            f.s.call(21, {uint16_t(c.x_left), uint16_t(c.x_right), uint16_t(c.clip_min), uint16_t(c.clip_max),
                          c.row_bytes, uint16_t(y), c.even, c.odd});
            EXPECT_EQ(f.buffer(), expected(c.fill, y, c.row)) << c.what << ", row " << y;
        }
    }
}

// Every span of the row, dot by dot: the dots inside take the pattern bit of
// their byte's parity, all others keep theirs (the middle is stored as words, so
// every start parity and middle length is met).
TEST(MaskedStore, EverySpanMatchesTheDotByDotRule) {
    // Three different bytes, so a whole byte left unwritten or given the pattern of the wrong
    // parity cannot match by chance.
    constexpr uint8_t FILL = 0x5A, EVEN = 0xC3, ODD = 0x36;
    Fixture f;
    for (int16_t x_left = 0; x_left < 64; ++x_left) {
        // Right ends go one by one up to dot 24, then in steps of 5 to keep the run short. As 5
        // and 8 share no factor, the end still moves through different bit positions.
        for (int16_t x_right = x_left; x_right < 64; x_right = int16_t(x_right + (x_right < 24 ? 1 : 5))) {
            f.fill(FILL);
            f.s.call(21, {uint16_t(x_left), uint16_t(x_right), 0, 63, 8, 3, EVEN, ODD});
            Bytes want(BUFFER_BYTES, FILL);
            uint8_t* row = &want[BAND_START + (7 - 3) * ROW_BYTES];
            for (int x = x_left; x <= x_right; ++x) {
                // The leftmost dot is the high bit: dot 10 is bit 0x20 of byte 1. This slow rule
                // is kept free of masks and words so that it checks the store independently.
                const uint8_t bit = uint8_t(0x80 >> (x & 7)), pattern = (x >> 3) % 2 ? ODD : EVEN;
                row[x >> 3] = uint8_t((row[x >> 3] & ~bit) | (pattern & bit));
            }
            // Stops at the first wrong span, as one error would otherwise repeat over hundreds of
            // them.
            ASSERT_EQ(f.buffer(), want) << "dots " << x_left << ".." << x_right;
        }
    }
}

// Source byte 0 belongs to the row byte that holds x_left, and bits are not shifted. For dots
// 4..19 inverted over ink, 0xFF becomes 0x00 and clears only the right half of byte 0, leaving
// 0xF0; 0xA5 becomes 0x5A in the middle.
TEST(MaskedStore, SourceSpanLinesUpWithTheRowBytes) {
    struct Case {
        const char* what;
        int16_t x_left, x_right;
        // The flip byte is XORed into the source: 0xFF inverts it, 0x00 stores it as it is.
        uint16_t row_bytes, flip;
        uint8_t fill;
        Bytes source;
        std::vector<std::pair<size_t, uint8_t>> row;
    } cases[] = {
        {"inside one byte, inverted", 2, 4, 8, 0xFF, 0x00, {0x00}, {{0, 0x38}}},
        {"as they are", 4, 19, 8, 0x00, 0x00, {0xFF, 0x5A, 0xFF}, {{0, 0x0F}, {1, 0x5A}, {2, 0xF0}}},
        {"inverted over ink", 4, 19, 8, 0xFF, 0xFF, {0xFF, 0xA5, 0xFF}, {{0, 0xF0}, {1, 0x5A}, {2, 0x0F}}},
        {"cut at the row's end", 56, 70, 8, 0xFF, 0x00, {0xFF, 0xFF}, {{7, 0x00}}},
    };
    Fixture f;
    for (const Case& c : cases) {
        f.fill(c.fill);
        f.s.host().reset_buffers();
        const emu::HostBuffer src = f.s.host().put(c.source);
        // The source goes as a far pointer, offset word before segment word.
        f.s.call(22, {uint16_t(c.x_left), uint16_t(c.x_right), c.row_bytes, 3, c.flip, src.offset, src.segment});
        EXPECT_EQ(f.buffer(), expected(c.fill, 3, c.row)) << c.what;
    }
}

TEST(MaskedStore, ImageRowsGoInvertedIntoTheBandOnly) {
    Fixture f;
    f.fill(0x00);
    // Width 3 from x = 2: bits 5..3 of one byte, the source inverted.
    f.s.begin_image({2, 7, 3});
    f.s.image_row({0x00});
    // Inverts to no dots, so row 6 stays blank and the expected buffer lists row 7 alone.
    f.s.image_row({0xFF});
    Bytes want = expected(0x00, 7, {{0, 0x38}});
    EXPECT_EQ(f.buffer(), want);

    // An image starting above the band loses its first row; one running past the
    // band's bottom its last; one running past the row's end is cut there.
    f.fill(0x00);
    // Starts at row 8, one above the band. The second row lands on row 7, where 0x0F inverts to
    // 0xF0 in byte 7, and its second byte would begin at dot 64, past the row.
    f.s.begin_image({56, 8, 16});
    f.s.image_row({0x00, 0x00});
    f.s.image_row({0x0F, 0x00});
    // Drawn without a refill, so the check below also proves that this image leaves the first
    // one's row alone.
    f.s.begin_image({0, 0, 8});
    f.s.image_row({0x00});
    f.s.image_row({0x00});
    want = expected(0x00, 7, {{7, 0xF0}});
    // Row 0 is the last stored row; the source row that follows it would fall on the guard bytes.
    want[BAND_START + 7 * ROW_BYTES] = 0xFF;
    EXPECT_EQ(f.buffer(), want);
}

}  // namespace

namespace {

// A record is a 16-bit byte count, low byte first, then pairs of run length less one and the byte.
// A pair holds at most 256 bytes: 304 zeros split into 256 and 48, giving FF 00 2F 00 and a count
// of 4.
TEST(SpoolRowRecord, RowsCodeToGreedyRunPairs) {
    auto repeat = [](size_t n, uint8_t b) { return Bytes(n, b); };
    Bytes alternating;
    // 150 rounds of two bytes make a row of 300 with no runs, the worst case: the record's pairs
    // take twice the row's size, 600 bytes or 0x0258.
    for (int i = 0; i < 150; ++i) alternating.insert(alternating.end(), {0xAA, 0x55});
    Bytes alternating_record = {0x58, 0x02};  // n = 600: 300 pairs
    for (int i = 0; i < 150; ++i) alternating_record.insert(alternating_record.end(), {0, 0xAA, 0, 0x55});
    Bytes tail_zeros = {1, 2, 2};
    // Three bytes grow to 13, which adds ten zeros; the last pair is therefore 9, 0.
    tail_zeros.resize(13, 0);
    struct Case {
        const char* what;
        Bytes row, record;
    } cases[] = {
        {"101 zero bytes", repeat(101, 0), {0x02, 0x00, 0x64, 0x00}},
        {"304 zero bytes", repeat(304, 0), {0x04, 0x00, 0xFF, 0x00, 0x2F, 0x00}},
        {"300 bytes FF", repeat(300, 0xFF), {0x04, 0x00, 0xFF, 0xFF, 0x2B, 0xFF}},
        {"256 equal bytes are one pair, 257 two", repeat(257, 7), {0x04, 0x00, 0xFF, 7, 0x00, 7}},
        {"alternating AA 55: one pair per byte", alternating, alternating_record},
        {"runs of one and two, then ten zeros", tail_zeros, {0x06, 0x00, 0, 1, 1, 2, 9, 0}},
        {"one byte", {0x80}, {0x02, 0x00, 0x00, 0x80}},
    };
    Fixture f;
    for (const Case& c : cases) {
        f.s.host().reset_buffers();
        const emu::HostBuffer row = f.s.host().put(c.row);
        // The record is read from the channel, so bytes left by the previous case must go first.
        f.s.channel().clear();
        f.s.call(23, {row.offset, row.segment, uint16_t(c.row.size())});
        EXPECT_EQ(f.s.channel().take_stream(), c.record) << c.what;
    }
}

}  // namespace
