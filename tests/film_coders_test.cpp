// The film recorders' row coders in a module against plain references written
// from their rules: dpalette's packed rows and filmrec's CountedRun lines, on
// random and structured rows, with and without a known blank start.
#include <gtest/gtest.h>

#include <random>

#include "emulator/driver_session.h"

namespace {
using Bytes = std::vector<uint8_t>;

const std::string FIXTURE = std::string(TEST_DRIVER_DIR) + "/film-coders-fixture.drv";
// Passed as the first argument of the module's function 20, so the values must match the selector
// the fixture module expects.
constexpr uint16_t PACK = 0, COUNTED_RUNS = 1;

// The packer's rule: one open run, literal or repeat, and its count; a literal
// run meeting a byte equal to the one before gives that byte up to a new repeat
// run; a repeat run meeting a different byte is written and the byte opens a
// literal run; a run of 128 bytes, or one that took the row's last byte, is
// written and the next byte opens a literal run on its own.
Bytes reference_pack(const Bytes& row) {
    // The two headers share one byte: a literal run writes count - 1 (0x00 to 0x7F), a repeat run
    // count + 127 (0x81 to 0xFF). 0x80 never appears, because a repeat run starts with a count of
    // 2.
    Bytes out;
    bool repeat = false;
    size_t start = 0, count = 0;
    auto write = [&] {
        if (repeat) {
            out.push_back(uint8_t(count + 127));
            out.push_back(row[start]);
        } else {
            out.push_back(uint8_t(count - 1));
            out.insert(out.end(), row.begin() + long(start), row.begin() + long(start + count));
        }
    };
    // No increment here: the inner loop breaks with i on the first byte not yet coded, and the
    // next round opens a run there.
    for (size_t i = 0; i < row.size();) {
        repeat = false, start = i, count = 1;
        for (++i;; ++i) {
            // Tested before the comparison, so the byte after a full run is not compared with that
            // run. For 130 bytes of 09 this writes FF 09, opens a literal at index 128, and index
            // 129 turns that into the repeat 81 09.
            if (count == 128 || i == row.size()) {
                write();
                break;
            }
            const bool same = row[i] == row[i - 1];
            if (!repeat && !same) {
                ++count;
            } else if (!repeat) {
                // A literal of one byte drops to zero here and writes nothing. In 01 02 03 03 the
                // literal has reached 3 when the second 03 arrives: it shrinks to 2, is written as
                // 01 01 02, and the repeat starts back at the first 03.
                if (--count > 0) write();
                repeat = true, start = i - 1, count = 2;
            } else if (same) {
                ++count;
            } else {
                // Written before start and count change, since write reads both.
                write();
                repeat = false, start = i, count = 1;
            }
        }
    }
    return out;
}

// CountedRun: runs of equal bytes from column 0 as (count, value), a run that
// starts at an even offset cut after 249 bytes, at an odd offset after 248; then 00 00.
Bytes reference_counted_runs(const Bytes& row) {
    Bytes out;
    for (size_t start = 0; start < row.size();) {
        // A full run of 249 from an even offset ends on an odd one, and 248 from an odd offset
        // stays odd. So 600 equal bytes from column 0 split at 249 and 497 into 249, 248 and 103.
        const size_t longest = start % 2 ? 248 : 249;
        size_t count = 1;
        while (count < longest && start + count < row.size() && row[start + count] == row[start]) ++count;
        out.push_back(uint8_t(count));
        out.push_back(row[start]);
        start += count;
    }
    // Counts are at least 1, so a zero count can only be this end mark; an empty row gives the
    // mark alone.
    out.push_back(0);
    out.push_back(0);
    return out;
}

size_t leading_zeros(const Bytes& row) {
    size_t n = 0;
    while (n < row.size() && row[n] == 0) ++n;
    return n;
}

class FilmCoders : public testing::Test {
protected:
    emu::DriverSession s{FIXTURE};
    void SetUp() override { s.open(); }

    // Delivers the row to the module in pieces of at most 2048 bytes, then has it coded and
    // returns what reached the host channel. `blank` states how many leading bytes are zero and
    // must not exceed the real number; 0 claims nothing.
    Bytes code(uint16_t coder, const Bytes& row, size_t blank) {
        for (size_t at = 0; at < row.size(); at += 2048) {
            const size_t n = std::min<size_t>(2048, row.size() - at);
            emu::HostBuffer b = s.host().put(Bytes(row.begin() + long(at), row.begin() + long(at + n)));
            s.call(slot::image_row, {b.offset, b.segment, uint16_t(at), uint16_t(n)});
            // Only after the call, whose arguments point into the buffer.
            s.host().reset_buffers();
        }
        // One session codes many rows, so earlier output must go before the stream is compared.
        s.channel().clear();
        const uint16_t n = s.call(20, {coder, uint16_t(row.size()), uint16_t(blank)});
        Bytes out = s.channel().stream();
        EXPECT_EQ(n, out.size());
        return out;
    }
};

struct Row {
    std::string what;
    Bytes bytes;
};

std::vector<Row> rows() {
    std::vector<Row> all;
    auto repeated = [](size_t n, uint8_t v) { return Bytes(n, v); };
    auto join = [](std::vector<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    // With a and b different no two neighbours are equal, so the packer sees one long literal.
    auto alternating = [](size_t n, uint8_t a, uint8_t b) {
        Bytes r(n);
        for (size_t i = 0; i < n; ++i) r[i] = i % 2 ? b : a;
        return r;
    };
    for (size_t width : {512, 1024, 2048, 4096}) {
        const std::string w = std::to_string(width);
        all.push_back({"blank " + w, repeated(width, 0)});
        all.push_back({"full " + w, repeated(width, 0x80)});
        all.push_back({"alternating " + w, alternating(width, 0, 0xFF)});
        // Each 9 7 7 becomes 00 09 81 07, four bytes for three; a 4096-byte row grows to 5462.
        Bytes pattern(width);  // x y y: the packed form's worst case
        for (size_t i = 0; i < width; ++i) pattern[i] = i % 3 ? 7 : 9;
        all.push_back({"x y y " + w, pattern});
        all.push_back({"blank but the last " + w, join({repeated(width - 1, 0), {5}})});
        all.push_back({"blank but the first " + w, join({{5}, repeated(width - 1, 0)})});
    }
    // Lengths on both sides of the 128, 248 and 249 limits, and of what a byte can count. The rows
    // with one byte in front start the run at offset 1, where CountedRun's limit is 248: a run of
    // 249 there becomes 248 and 1.
    for (size_t n : {127, 128, 129, 248, 249, 250, 256, 257}) {
        const std::string k = std::to_string(n);
        all.push_back({"run of " + k + " then another", join({repeated(n, 3), repeated(512 - n, 4)})});
        all.push_back({"run of " + k + " after one byte", join({{1}, repeated(n, 3), repeated(511 - n, 0)})});
        all.push_back({"run of " + k + " at the end", join({alternating(512 - n, 1, 2), repeated(n, 6)})});
        all.push_back({"blank run of " + k + " at the start", join({repeated(n, 0), alternating(512 - n, 1, 2)})});
        all.push_back({"literal of " + k + " at the end", join({repeated(512 - n, 0), alternating(n, 1, 2)})});
    }
    for (size_t width : {1, 2, 3, 5, 130, 255}) {
        all.push_back({"short row of " + std::to_string(width), repeated(width, 0)});
        all.push_back({"short alternating row of " + std::to_string(width), alternating(width, 0, 1)});
    }
    // A fixed seed inside the function gives both coders the same rows, and a failing row comes
    // back on the next run.
    std::mt19937 random(27);
    for (int k = 0; k < 24; ++k) {
        const size_t width = k < 12 ? 4096 : 512 + size_t(k) * 37;
        const int alphabet = 1 << (k % 4 * 2 + 1);  // 2, 8, 32, 128 values: few or many runs
        Bytes r(width);
        for (size_t i = 0; i < width;) {
            // Odd k draws runs of 1 to 3 bytes, even k up to 300. Neighbouring draws may pick the
            // same value, so real runs can be longer.
            const size_t n = std::uniform_int_distribution<size_t>(1, k % 2 ? 3 : 300)(random);
            const uint8_t v = uint8_t(std::uniform_int_distribution<int>(0, alphabet - 1)(random));
            for (size_t j = 0; j < n && i < width; ++j) r[i++] = v;
        }
        all.push_back({"random " + std::to_string(k), r});
    }
    return all;
}

TEST_F(FilmCoders, RowsAsTheRulesCodeThem) {
    const struct {
        const char* name;
        uint16_t coder;
        Bytes (*reference)(const Bytes&);
    } coders[] = {{"packed row", PACK, reference_pack}, {"CountedRun line", COUNTED_RUNS, reference_counted_runs}};
    for (const auto& c : coders)
        for (const Row& r : rows()) {
            // One expected result serves all three calls: knowing the blank start may change how
            // the module works, not what it sends.
            const Bytes want = c.reference(r.bytes);
            EXPECT_EQ(code(c.coder, r.bytes, 0), want) << c.name << ": " << r.what;
            const size_t zeros = leading_zeros(r.bytes);
            if (zeros == 0) continue;
            EXPECT_EQ(code(c.coder, r.bytes, zeros), want) << c.name << ": " << r.what << ", its blank start known";
            // Half plus one never exceeds the real count: 1 gives 1, 3 gives 2, 512 gives 257.
            // From three zeros on, the stated part ends inside the zero run, and the coder must
            // still join both parts into the same runs.
            EXPECT_EQ(code(c.coder, r.bytes, zeros / 2 + 1), want)
                << c.name << ": " << r.what << ", part of its blank start known";
        }
}

// The worked examples of both rules.
TEST_F(FilmCoders, WorkedExamples) {
    struct Case {
        const char* what;
        uint16_t coder;
        Bytes row, coded;
    };
    Bytes different(129);
    for (size_t i = 0; i < different.size(); ++i) different[i] = uint8_t(i);
    Bytes packed_different = {0x7F};
    packed_different.insert(packed_different.end(), different.begin(), different.begin() + 128);
    // The 129th byte is a literal of its own: header 00, then its value, which happens to be 128.
    packed_different.insert(packed_different.end(), {0x00, 128});
    // The leading 1 moves the 600 nines to offset 1, so each full run is 248 long: 248 + 248 +
    // 104.
    Bytes offset_one(601, 9);
    offset_one[0] = 1;
    Bytes all_differ(10);
    Bytes all_differ_runs;
    for (size_t i = 0; i < all_differ.size(); ++i) {
        all_differ[i] = uint8_t(i * 3 + 1);
        all_differ_runs.insert(all_differ_runs.end(), {1, all_differ[i]});
    }
    all_differ_runs.insert(all_differ_runs.end(), {0, 0});
    const Case cases[] = {
        {"05 05 05 01 02 03 03", PACK, {5, 5, 5, 1, 2, 3, 3}, {0x82, 5, 0x01, 1, 2, 0x81, 3}},
        {"130 bytes of 09", PACK, Bytes(130, 9), {0xFF, 9, 0x81, 9}},
        {"512 zero bytes", PACK, Bytes(512, 0), {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}},
        {"129 different bytes", PACK, different, packed_different},
        {"600 equal bytes at the start", COUNTED_RUNS, Bytes(600, 9), {249, 9, 248, 9, 103, 9, 0, 0}},
        {"600 equal bytes from offset 1", COUNTED_RUNS, offset_one, {1, 1, 248, 9, 248, 9, 104, 9, 0, 0}},
        {"512 bytes of one value", COUNTED_RUNS, Bytes(512, 0x40), {249, 0x40, 248, 0x40, 15, 0x40, 0, 0}},
        {"every byte differs from its neighbours", COUNTED_RUNS, all_differ, all_differ_runs},
        {"a last run of 255", COUNTED_RUNS, {1, 255, 255}, {1, 1, 2, 255, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(code(c.coder, c.row, 0), c.coded) << c.what;
}

}  // namespace
