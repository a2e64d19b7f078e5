// The fast row coders in a module against plain references written from their
// rules: the blank-tail and run scans, the greedy run pairs, the colour spool's
// plane row record, the banded spoolers' row record, the six-bit band encoding and PCL compression mode 2, on
// random and structured rows (blank, full, alternating, runs either side of 128
// and 256, a run or a lone dot at the row's end).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "emulator/driver_session.h"

namespace {
using emu::DriverSession;
using Bytes = std::vector<uint8_t>;

const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/row-coder-fixture.drv";

// --- references -------------------------------------------------------------

size_t used_length(const Bytes& row) {
    size_t n = row.size();
    while (n > 0 && row[n - 1] == 0) --n;
    return n;
}

// Pairs (count, value): a pair starts with count 0 and the next byte; each
// following equal byte found while the count is below 255 adds one.
Bytes greedy_pairs(const Bytes& row, size_t from, size_t n, int first_count = -1) {
    Bytes pairs;
    int count = first_count;
    uint8_t value = 0;
    for (size_t i = from; i < n; ++i) {
        if (count >= 0 && row[i] == value && count < 255) {
            ++count;
            continue;
        }
        if (count >= 0) pairs.insert(pairs.end(), {uint8_t(count), value});
        count = 0;
        value = row[i];
    }
    if (count >= 0) pairs.insert(pairs.end(), {uint8_t(count), value});
    return pairs;
}

// The plane row record: 0x0A blank; else pairs ("\x1bL") when 2k <= n (+ 8 with
// the left margin, whose zeros open the first pair), raw ("\x1bK") otherwise.
Bytes plane_record(const Bytes& row, bool margin) {
    const size_t n = used_length(row);
    if (n == 0) return {0x0A};
    const size_t pad = margin ? 8 : 0;
    const Bytes pairs = greedy_pairs(row, 0, n, margin ? 7 : -1);
    const size_t coded = n + pad;
    if (pairs.size() <= coded) {
        Bytes r = {0x1B, 0x4C, 0, uint8_t(pairs.size() / 2)};
        r.insert(r.end(), pairs.begin(), pairs.end());
        return r;
    }
    Bytes r = {0x1B, 0x4B, uint8_t(coded >> 8), uint8_t(coded)};
    r.insert(r.end(), pad, 0);
    r.insert(r.end(), row.begin(), row.begin() + long(n));
    return r;
}

// Four characters of six bits per three bytes; every run of two or more equal
// characters as its decimal length and the character.
Bytes sixbit(const Bytes& band) {
    std::string chars;
    for (size_t i = 0; i + 3 <= band.size(); i += 3) {
        const uint32_t v = uint32_t(band[i]) << 16 | uint32_t(band[i + 1]) << 8 | band[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) chars += char(((v >> shift) & 0x3F) + 0x3F);
    }
    std::string out;
    for (size_t i = 0; i < chars.size();) {
        size_t k = 1;
        while (i + k < chars.size() && chars[i + k] == chars[i]) ++k;
        if (k >= 2) out += std::to_string(k);
        out += chars[i];
        i += k;
    }
    return Bytes(out.begin(), out.end());
}

// Compression mode 2 of one row with its "\x1b*b", three digits, letter header.
Bytes pcl_mode2(const Bytes& row, char letter) {
    const size_t end = used_length(row);
    Bytes payload;
    long literal = -1;
    for (size_t i = 0; i < end;) {
        const uint8_t b = row[i++];
        int k = 0;
        while (k < 127 && i < end && row[i] == b) ++k, ++i;
        if (k >= 2) {
            payload.insert(payload.end(), {uint8_t(256 - k), b});
            literal = -1;
        } else if (literal >= 0 && payload[size_t(literal)] <= 125) {
            payload[size_t(literal)] = uint8_t(payload[size_t(literal)] + k + 1);
            payload.insert(payload.end(), size_t(k + 1), b);
        } else if (k == 0) {
            literal = long(payload.size());
            payload.insert(payload.end(), {0, b});
        } else {
            payload.insert(payload.end(), {0xFF, b});
            literal = -1;
        }
    }
    const size_t l = payload.size();
    Bytes out = {0x1B, '*', 'b', uint8_t('0' + l / 100), uint8_t('0' + l / 10 % 10), uint8_t('0' + l % 10),
                 uint8_t(letter)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// --- rows ---------------------------------------------------------------------

struct Row {
    std::string what;
    Bytes bytes;
};

Bytes runs(std::initializer_list<std::pair<size_t, uint8_t>> parts) {
    Bytes b;
    for (auto [n, v] : parts) b.insert(b.end(), n, v);
    return b;
}

// Structured rows of about `width` bytes, and random ones of several densities.
std::vector<Row> rows(size_t width) {
    Bytes alternating;
    for (size_t i = 0; i < width; ++i) alternating.push_back(i % 2 ? 0x55 : 0xAA);
    Bytes lone_end(width, 0);
    lone_end.back() = 0x01;
    std::vector<Row> out = {
        {"blank", Bytes(width, 0)},
        {"full", Bytes(width, 0xFF)},
        {"alternating", alternating},
        {"a dot at the row's end", lone_end},
        {"run at the row's end", runs({{width - 129, 0}, {129, 0x3C}})},
    };
    // Cut to the width: the runs then also end at the row's end.
    auto cut = [width](Bytes b) {
        if (b.size() > width) b.resize(width);
        return b;
    };
    for (size_t n : {2, 3, 126, 127, 128, 129, 130, 255, 256, 257, 300, 513}) {
        if (n > width) continue;
        out.push_back({"runs of " + std::to_string(n), cut(runs({{1, 7}, {n, 0x81}, {n, 0}, {n, 0x81}, {1, 0}}))});
        out.push_back({"zeros then a run of " + std::to_string(n), cut(runs({{n, 0}, {n, 0xF0}}))});
    }
    std::mt19937 rng(2705);
    for (int density : {256, 128, 16, 2}) {
        for (int k = 0; k < 3; ++k) {
            Bytes b(width - size_t(k));
            // Short runs of a few values, so runs of two and three occur often.
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = int(rng() % 256) < density ? uint8_t(rng() % 4 == 0 ? 0xFF : rng() % 3 + 1) : 0;
            out.push_back({"random, density " + std::to_string(density) + ", width " + std::to_string(b.size()), b});
        }
    }
    return out;
}

struct RowCoders : testing::Test {
    DriverSession s{FIXTURE};
    void SetUp() override { s.open(); }

    // Runs the slot on the row placed `skew` bytes into a host buffer.
    uint16_t run(uint16_t slot, const Bytes& row, std::vector<uint16_t> args, size_t skew = 0) {
        s.host().reset_buffers();
        Bytes placed(skew, 0xEE);
        placed.insert(placed.end(), row.begin(), row.end());
        const emu::HostBuffer b = s.host().put(placed);
        std::vector<uint16_t> words = {uint16_t(b.offset + skew), b.segment};
        words.insert(words.end(), args.begin(), args.end());
        s.channel().clear();
        return s.call(slot, words);
    }
};

TEST_F(RowCoders, ScansFindTheBlankTailAndTheRunLength) {
    for (const Row& r : rows(300)) {
        for (size_t skew : {0, 1, 3}) {
            EXPECT_EQ(run(20, r.bytes, {uint16_t(r.bytes.size())}, skew), used_length(r.bytes)) << r.what;
            // From every few positions: the run of the byte there, within a limit.
            for (size_t at = 0; at < r.bytes.size(); at += 37) {
                const Bytes tail(r.bytes.begin() + long(at), r.bytes.end());
                for (size_t limit : {size_t(0), size_t(1), size_t(5), size_t(127), tail.size()}) {
                    if (limit > tail.size()) continue;
                    size_t want = 0;
                    while (want < limit && tail[want] == tail[0]) ++want;
                    EXPECT_EQ(run(21, tail, {tail[0], uint16_t(limit)}, skew), want)
                        << r.what << " at " << at << " limit " << limit;
                }
            }
        }
    }
    EXPECT_EQ(run(20, {}, {0}), 0);
}

TEST_F(RowCoders, RunPairsAreGreedyAndStopAtTheirRoom) {
    for (const Row& r : rows(423)) {
        const Bytes want = greedy_pairs(r.bytes, 0, r.bytes.size());
        const uint16_t pairs = uint16_t(want.size() / 2);
        EXPECT_EQ(run(22, r.bytes, {uint16_t(r.bytes.size()), uint16_t(r.bytes.size())}, 1), pairs) << r.what;
        EXPECT_EQ(s.channel().take_stream(), want) << r.what;
        // One pair less room than needed: the first pairs, and "one more".
        if (pairs > 1) {
            EXPECT_EQ(run(22, r.bytes, {uint16_t(r.bytes.size()), uint16_t(pairs - 1)}), pairs) << r.what;
            EXPECT_EQ(s.channel().take_stream(), Bytes(want.begin(), want.end() - 2)) << r.what;
        }
    }
}

TEST_F(RowCoders, PlaneRowRecordsAreTheShorterForm) {
    for (size_t width : {200, 423}) {
        for (const Row& r : rows(width)) {
            for (bool margin : {false, true}) {
                run(23, r.bytes, {uint16_t(r.bytes.size()), uint16_t(margin)});
                EXPECT_EQ(s.channel().take_stream(), plane_record(r.bytes, margin))
                    << r.what << (margin ? ", left margin" : "");
            }
        }
    }
    // The margin's pair takes at most 248 of the row's leading zeros.
    const Bytes zeros_first = runs({{260, 0}, {1, 9}});
    run(23, zeros_first, {uint16_t(zeros_first.size()), 1});
    EXPECT_EQ(s.channel().take_stream(), (Bytes{0x1B, 0x4C, 0, 3, 255, 0, 11, 0, 0, 9}));
}

TEST_F(RowCoders, SpoolRowRecordsAreTheWholeRowsPairs) {
    for (size_t width : {296, 424, 1024}) {
        for (const Row& r : rows(width)) {
            const Bytes pairs = greedy_pairs(r.bytes, 0, r.bytes.size());
            Bytes want = {uint8_t(pairs.size()), uint8_t(pairs.size() >> 8)};
            want.insert(want.end(), pairs.begin(), pairs.end());
            Bytes marks(256, 0);
            for (size_t k = 1; k < pairs.size(); k += 2) marks[pairs[k]] = 1;
            run(26, r.bytes, {uint16_t(r.bytes.size()), 0});
            EXPECT_EQ(s.channel().take_stream(), want) << r.what;
            want.insert(want.end(), marks.begin(), marks.end());
            run(26, r.bytes, {uint16_t(r.bytes.size()), 1});
            EXPECT_EQ(s.channel().take_stream(), want) << r.what << ", marking the levels";
        }
    }
}

TEST_F(RowCoders, SixbitBandsRunAcrossRowsAndEndWithTheBand) {
    for (size_t width : {1125, 4500}) {
        for (const Row& r : rows(width)) {
            Bytes band = r.bytes;
            band.resize(band.size() / 3 * 3);
            run(24, band, {uint16_t(band.size())});
            EXPECT_EQ(s.channel().take_stream(), sixbit(band)) << r.what;
        }
    }
    // Uniform triplets (all four characters equal) after other ones and before a blank tail.
    const Bytes band = runs({{3, 0x12}, {30, 0xFF}, {3, 0x41}, {3, 0x04}, {30, 0x00}});
    run(24, band, {uint16_t(band.size())});
    EXPECT_EQ(s.channel().take_stream(), sixbit(band));
}

TEST_F(RowCoders, PclRowsAreCompressionModeTwo) {
    for (size_t width : {180, 248}) {
        for (const Row& r : rows(width)) {
            run(25, r.bytes, {uint16_t(r.bytes.size()), 'V'});
            EXPECT_EQ(s.channel().take_stream(), pcl_mode2(r.bytes, 'V')) << r.what;
        }
    }
}

}  // namespace
