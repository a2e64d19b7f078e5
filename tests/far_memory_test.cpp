// The far string and memory routines on host buffers with guard bytes on both
// sides, so a byte written too many or too few shows.
#include <gtest/gtest.h>

#include "services_fixture.h"

namespace {
using services::Fixture;

constexpr uint8_t GUARD = 0xA5;
constexpr size_t GUARDS = 4;

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A buffer of `size` bytes holding `content`, guarded on both sides.
struct Guarded {
    emu::HostBuffer whole;
    size_t size;
    uint16_t offset() const { return uint16_t(whole.offset + GUARDS); }
    uint16_t segment() const { return whole.segment; }
};

Guarded guarded(Fixture& f, size_t size, std::vector<uint8_t> content, uint8_t fill = 0x11) {
    content.resize(size, fill);
    std::vector<uint8_t> all(GUARDS, GUARD);
    all.insert(all.end(), content.begin(), content.end());
    all.insert(all.end(), GUARDS, GUARD);
    return {f.host().put(all), size};
}

// The buffer's content, after checking that both guards are intact.
std::vector<uint8_t> inside(Fixture& f, const Guarded& g) {
    std::vector<uint8_t> all = f.bytes(g.whole, g.size + 2 * GUARDS);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + GUARDS), std::vector<uint8_t>(GUARDS, GUARD));
    EXPECT_EQ(std::vector<uint8_t>(all.end() - GUARDS, all.end()), std::vector<uint8_t>(GUARDS, GUARD));
    return {all.begin() + GUARDS, all.end() - GUARDS};
}

TEST(FarStrings, LengthCopyAndAppend) {
    struct Case {
        uint16_t op;  // 0 length, 1 copy, 2 append
        std::string destination, source;
        std::vector<uint8_t> expected;  // the destination's 8 bytes afterwards
        uint16_t result;
    };
    const std::vector<uint8_t> untouched(8, 0x11);
    auto with_tail = [](std::string s) {
        std::vector<uint8_t> v = bytes_of(s);
        v.resize(8, 0x11);
        return v;
    };
    const Case cases[] = {
        {0, "", "", untouched, 0},
        {0, "", "abc", untouched, 3},
        {1, "", "", with_tail(std::string(1, '\0')), 0},
        {1, "", "abc", with_tail(std::string("abc\0", 4)), 0},
        {1, "", "abcdefg", bytes_of(std::string("abcdefg\0", 8)), 0},
        {2, "ab", "", with_tail(std::string("ab\0", 3)), 0},
        {2, "ab", "cd", with_tail(std::string("abcd\0", 5)), 0},
        {2, "", "xyz", with_tail(std::string("xyz\0", 4)), 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::vector<uint8_t> start = bytes_of(c.destination);
        if (c.op == 2) start.push_back(0);
        const Guarded d = guarded(f, 8, start);
        const emu::HostBuffer s = f.host().put_string(c.source);
        EXPECT_EQ(f.call(services::string_op, {c.op, d.offset(), d.segment(), s.offset, s.segment}), c.result);
        EXPECT_EQ(inside(f, d), c.expected) << "op " << c.op << " \"" << c.destination << "\" \"" << c.source << "\"";
    }
}

TEST(FarMemory, CopyCountsExactlyAndRunsForward) {
    struct Case {
        uint16_t count;
        int source_at;  // source offset within the destination buffer, or -1 for a buffer of its own
        int destination_at;
        std::string expected;
    };
    const Case cases[] = {
        {0, -1, 0, "........"},
        {1, -1, 0, "A......."},
        {5, -1, 0, "ABCDE..."},
        {8, -1, 0, "ABCDEFGH"},
        // Overlapping one byte up: a forward byte copy repeats the first byte.
        {5, 0, 1, "aaaaaaga"},
        // Overlapping one byte down moves the text down.
        {5, 1, 0, "bcdeffga"},
    };
    for (const Case& c : cases) {
        Fixture f;
        const Guarded d = guarded(f, 8, c.source_at < 0 ? bytes_of("........") : bytes_of("abcdefga"));
        const emu::HostBuffer own = f.host().put(bytes_of("ABCDEFGH"));
        const uint16_t source = c.source_at < 0 ? own.offset : uint16_t(d.offset() + c.source_at);
        f.call(services::copy, {source, d.segment(), uint16_t(d.offset() + c.destination_at), d.segment(), c.count});
        EXPECT_EQ(inside(f, d), bytes_of(c.expected)) << "count " << c.count;
    }
}

// Segment and offset are used as a pair: the same bytes reached through other
// segment:offset spellings.
TEST(FarMemory, CopyBetweenSegments) {
    Fixture f;
    const emu::HostBuffer source = f.host().put(bytes_of("xyz"));
    const Guarded d = guarded(f, 4, {});
    f.call(services::copy, {uint16_t(source.offset - 0x10), uint16_t(source.segment + 1), uint16_t(d.offset() + 0x20),
                            uint16_t(d.segment() - 2), 3});
    EXPECT_EQ(inside(f, d), (std::vector<uint8_t>{'x', 'y', 'z', 0x11}));
}

TEST(FarMemory, FillWritesCountBytesOfTheLowByte) {
    for (uint16_t count : {0, 1, 2, 5, 8}) {
        Fixture f;
        const Guarded d = guarded(f, 8, {});
        f.call(services::fill, {d.offset(), d.segment(), 0x1234, count});
        std::vector<uint8_t> want(8, 0x11);
        std::fill(want.begin(), want.begin() + count, 0x34);
        EXPECT_EQ(inside(f, d), want) << "count " << count;
    }
}

// An odd destination offset: the word stores do not need alignment, and the
// odd byte lands last.
TEST(FarMemory, FillAtAnOddOffset) {
    Fixture f;
    const Guarded d = guarded(f, 8, {});
    f.call(services::fill, {uint16_t(d.offset() + 1), d.segment(), 0xFF00, 5});
    EXPECT_EQ(inside(f, d), (std::vector<uint8_t>{0x11, 0, 0, 0, 0, 0, 0x11, 0x11}));
}

}  // namespace
