// The formatter through format_to_buffer in the module, over argument words as
// a caller pushes them: the conversions, the layout rules and the quirks of the
// format language (no flags, 16-bit numbers, unfinished specifications).
#include <gtest/gtest.h>

#include "services_fixture.h"

namespace {
using services::Fixture;

// Words standing for the far address of the case's text.
constexpr uint16_t TEXT_OFFSET = 0xF00F, TEXT_SEGMENT = 0xF11F;
const std::vector<uint16_t> TEXT = {TEXT_OFFSET, TEXT_SEGMENT};

struct FormatCase {
    std::string format;
    std::vector<uint16_t> words;
    std::string expected;
    std::string text = "";  // what %s reaches through TEXT
};

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const FormatCase CASES[] = {
    // the worked examples
    {"%c%%0B", {27}, "\x1b%0B"},
    {"%d", {0x8000}, "-32768"},
    {"%u", {65535}, "65535"},
    {"%x", {10}, "000A"},
    {"%9.6x", {10}, "000A"},
    {"%b", {0x1234}, "34"},
    {"%5s", TEXT, "ab   ", "ab"},
    {"%.1s", TEXT, "a", "ab"},
    {"%*d", {5, 42}, "   42"},
    {"ab%", {}, "ab"},
    {"ab%12", {}, "ab"},
    {"%4.4u", {5}, "0005"},
    {" 0.%.3d SG\r\n", {5}, " 0.005 SG\r\n"},
    {"%5d", {uint16_t(-42)}, "  -42"},
    {"%3d", {12345}, "12345"},
    // no flags: "-" and "0" are no flags
    {"%-5d", {}, "-5d"},
    {"%-5d%d", {7}, "-5d7"},
    {"%05d", {42}, "   42"},
    {"%+d", {}, "+d"},
    {"%%", {}, "%"},
    {"%q", {}, "q"},
    // the other conversions and their argument words
    {"%i", {uint16_t(-1)}, "-1"},
    {"%d %u", {0, 0}, "0 0"},
    {"%3.5d", {uint16_t(-42)}, "-00042"},
    {"%D", {0x0000, 0x8000}, "-2147483648"},
    {"%I", {0xFFFF, 0xFFFF}, "-1"},
    {"%12D", {0x2345, 0x0001}, "       74565"},
    {"%h", {0xBEEF}, "BEEF"},
    {"%X", {0x5678, 0x1234}, "12345678"},
    {"%l", {0x00FF, 0xA0B0}, "A0B000FF"},
    {"%p", {0x1234, 0xABCD}, "ABCD:1234"},
    {"%5c", {0x4141}, "A"},
    {"%s", TEXT, "abcdef", "abcdef"},
    {"%3s", TEXT, "abcdef", "abcdef"},
    {"%5.2s|", TEXT, "ab   |", "abc"},
    {"%s|", TEXT, "|", ""},
    // widths are 16-bit numbers, and "*" replaces what was read
    {"%65537d", {7}, "7"},
    {"%12*d", {3, 5}, "  5"},
    // the float hook: "NO8087" with the decimal position 2
    {"%f", {1, 2, 3, 4}, "NO"},
    {"%.2f", {1, 2, 3, 4}, "NO.8087"},
    {"%,2f", {1, 2, 3, 4}, "NO,8087"},
    {"%6f", {1, 2, 3, 4}, "   NO"},
    {"%8.2f", {1, 2, 3, 4}, "   NO.8087"},
    {"%f%d", std::vector<uint16_t>{0, 0, 0, 0} + std::vector<uint16_t>{9}, "NO9"},
    {"x=%d y=%d%s", std::vector<uint16_t>{10, uint16_t(-20)} + TEXT, "x=10 y=-20;", ";"},
};

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Formatter, FormatToBufferTable) {
    Fixture f;
    for (const FormatCase& c : CASES) {
        f.host().reset_buffers();
        const emu::HostBuffer text = f.host().put_string(c.text);
        std::vector<uint16_t> words = c.words;
        for (uint16_t& w : words) {
            if (w == TEXT_OFFSET) w = text.offset;
            if (w == TEXT_SEGMENT) w = text.segment;
        }
        const emu::HostBuffer format = f.host().put_string(c.format);
        const emu::HostBuffer args = f.host().put(services::word_bytes(words));
        const emu::HostBuffer out = f.filled(64, 0x55);
        f.call(services::format_words, {out.offset, out.segment, format.offset, format.segment, args.offset, args.segment});
        std::vector<uint8_t> want = bytes_of(c.expected);
        want.push_back(0);    // the terminating zero
        want.push_back(0x55);  // and nothing written past it
        EXPECT_EQ(f.bytes(out, want.size()), want) << "format \"" << c.format << "\"";
    }
}

TEST(Formatter, TypedEntryPacksWordsAsACallerPushesThem) {
    Fixture f;
    const emu::HostBuffer out = f.filled(64, 0x55);
    f.call(services::format_typed, {0, out.offset, out.segment});
    EXPECT_EQ(f.machine().read_string(out.linear()), "-5|65535|-65537|12345678|ab|Z");
    f.call(services::format_typed, {1, out.offset, out.segment});
    EXPECT_EQ(f.machine().read_string(out.linear()), "ABCD:1234");
}

// A caller's own sink gets every character and stays installed; format_to_buffer
// installs buffer_put_char and leaves it so.
TEST(Formatter, OutputSinkIsTheCallersUntilFormatToBufferSetsItsOwn) {
    Fixture f;
    const emu::HostBuffer format = f.host().put_string("x=%d;");
    const emu::HostBuffer args = f.host().put(services::word_bytes({12}));
    EXPECT_EQ(f.call(services::format_to_sink, {format.offset, format.segment, args.offset, args.segment}), 1);
    EXPECT_EQ(f.session.channel().stream(), bytes_of("x=12;"));
    EXPECT_EQ(f.session.channel().calls().size(), 5u) << "one call per character";
    EXPECT_EQ(f.call(services::read_state, {99, 0, 0}), 0) << "the caller's sink is still installed";

    const emu::HostBuffer out = f.filled(16, 0x55);
    f.call(services::format_words, {out.offset, out.segment, format.offset, format.segment, args.offset, args.segment});
    EXPECT_EQ(f.call(services::read_state, {99, 0, 0}), 1);
}

}  // namespace
