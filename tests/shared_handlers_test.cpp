// The shared slot handlers in the services fixture, over its own variables: a
// status word, an 81-byte spool directory, a clip window in a far segment and
// a band of 8 rows of 4 bytes (rows 7 down to 0 unless a test moves it).
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "services_fixture.h"

namespace {
using services::Fixture;

constexpr uint8_t GUARD = 0xEE;
enum Option : uint16_t { band_bottom_option = 1, band_top_option = 2, status_option = 3 };

TEST(SpoolStatusCheck, ReportsTheStatusWordOnEveryCall) {
    Fixture f;
    EXPECT_EQ(f.session.begin_band(), 0);
    f.session.set_option(status_option, 0x0040);
    EXPECT_EQ(f.session.begin_band(), 1);
    EXPECT_EQ(f.session.begin_band(), 1);
    f.session.set_option(status_option, 0);
    EXPECT_EQ(f.session.begin_band(), 0);
}

struct Directory {
    std::string text;
    std::vector<uint8_t> guard;
};
Directory directory(Fixture& f) {
    const std::vector<uint8_t> b = f.state(1, 81 + 8);
    return {std::string(reinterpret_cast<const char*>(b.data())), {b.begin() + 81, b.end()}};
}

// A text is kept only when the 13 bytes of a unique file name still fit behind
// it in the buffer; anything else keeps the previous directory.
TEST(SetSpoolDirectory, StoresOnlyForIdMinusOneAndWhatFits) {
    const std::string longest(81 - 13, 'D');
    struct Step {
        int16_t id;
        std::string text, expected;
    };
    const Step steps[] = {
        {-1, "C:\\SPOOL\\", "C:\\SPOOL\\"},
        {5, "C:\\OTHER\\", "C:\\SPOOL\\"},
        {-1, "\\", "\\"},
        {-1, longest, longest},
        {-1, "C:\\TMP\\", "C:\\TMP\\"},
        {-1, longest + "D", "C:\\TMP\\"},
        {-1, std::string(300, 'X'), "C:\\TMP\\"},
        {-1, "", ""},
    };
    Fixture f;
    EXPECT_EQ(directory(f).text, "\\") << "the root directory at load";
    for (const Step& s : steps) {
        f.session.set_string_option(s.id, s.text);
        const Directory d = directory(f);
        EXPECT_EQ(d.text, s.expected) << "id " << s.id << ", " << s.text.size() << " characters";
        EXPECT_EQ(d.guard, std::vector<uint8_t>(8, GUARD));
    }
}

std::vector<std::array<int16_t, 3>> spans(Fixture& f) {
    const std::vector<uint8_t>& s = f.session.channel().stream();
    std::vector<std::array<int16_t, 3>> out;
    for (size_t i = 0; i + 6 <= s.size(); i += 6) {
        std::array<int16_t, 3> w;
        std::memcpy(w.data(), &s[i], 6);
        out.push_back(w);
    }
    f.session.channel().clear();
    return out;
}

TEST(SetClipWindow, StoresTheWordsUnchanged) {
    Fixture f;
    f.session.set_clip(300, -2, 10, 32767);
    const std::vector<uint8_t> b = f.state(3, 8);
    int16_t w[4];
    std::memcpy(w, b.data(), 8);
    EXPECT_EQ(std::vector<int16_t>(w, w + 4), (std::vector<int16_t>{300, -2, 10, 32767}));
}

TEST(FillRectBySpans, ClampsRowsToClipAndBand) {
    using Spans = std::vector<std::array<int16_t, 3>>;
    struct Case {
        const char* what;
        int16_t band_bottom, band_top;
        std::array<int16_t, 4> clip, rect;  // x_min/x_left, y_min/y_low, x_max/x_right, y_max/y_high
        Spans expected;
    };
    const Case cases[] = {
        {"clip rows", 0, 7, {0, 2, 100, 5}, {1, 0, 9, 10}, {{1, 9, 2}, {1, 9, 3}, {1, 9, 4}, {1, 9, 5}}},
        {"x passes unchanged", 0, 7, {0, 0, 10, 100}, {-5, 3, 50, 3}, {{-5, 50, 3}}},
        {"whole band, bottom up", 10, 13, {0, -100, 100, 100}, {0, 0, 4, 50}, {{0, 4, 10}, {0, 4, 11}, {0, 4, 12}, {0, 4, 13}}},
        {"wholly above the band", 0, 7, {0, 0, 100, 100}, {0, 20, 5, 30}, {}},
        {"empty after clamping", 0, 7, {0, 5, 100, 100}, {0, 0, 5, 4}, {}},
        {"y_low above y_high", 0, 7, {0, 0, 100, 100}, {0, 6, 5, 2}, {}},
        {"a band up to 32767 ends", 32765, 32767, {0, 0, 100, 32767}, {0, 0, 1, 32767},
         {{0, 1, 32765}, {0, 1, 32766}, {0, 1, 32767}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.session.set_option(band_bottom_option, uint16_t(c.band_bottom));
        f.session.set_option(band_top_option, uint16_t(c.band_top));
        f.session.set_clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        f.session.channel().clear();
        f.session.fill_rect(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        EXPECT_EQ(spans(f), c.expected) << c.what;
    }
}

struct RowState {
    uint16_t dest;
    uint8_t first_mask, last_mask;
    uint16_t middle_count, plane;
};
RowState row_state(Fixture& f) {
    const std::vector<uint8_t> b = f.state(0, 12);
    return {uint16_t(b[0] | b[1] << 8), b[2], b[3], uint16_t(b[4] | b[5] << 8), uint16_t(b[6] | b[7] << 8)};
}

TEST(BeginImageRows, MasksCountAndDestination) {
    struct Case {
        int16_t x, y, width;
        uint8_t first_mask, last_mask;
        uint16_t middle_count;
    };
    const Case cases[] = {
        {0, 7, 8, 0xFF, 0xFF, 0},
        {3, 7, 2, 0x1F, 0xF8, 0},
        {6, 7, 4, 0x03, 0xC0, 1},
        {8, 5, 17, 0xFF, 0x80, 2},
    };
    Fixture f;
    f.session.begin_image({0, 7, 8});
    const uint16_t buffer = row_state(f).dest;  // band_top's row, byte 0
    for (const Case& c : cases) {
        f.session.begin_image({c.x, c.y, c.width});
        const RowState s = row_state(f);
        EXPECT_EQ(s.first_mask, c.first_mask) << c.x << "," << c.width;
        EXPECT_EQ(s.last_mask, c.last_mask) << c.x << "," << c.width;
        EXPECT_EQ(s.middle_count, c.middle_count) << c.x << "," << c.width;
        EXPECT_EQ(s.plane, 0);
        EXPECT_EQ(s.dest, uint16_t(buffer + (7 - c.y) * 4 + c.x / 8));
    }
}

// Band rows 7 (top) to 0 as 8 strings of 4 bytes, after checking the guards.
std::vector<std::vector<uint8_t>> band_rows(Fixture& f) {
    const std::vector<uint8_t> b = f.state(2, 8 + 32 + 8);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), std::vector<uint8_t>(8, GUARD));
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 8, b.end()), std::vector<uint8_t>(8, GUARD));
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 8; ++r) rows.emplace_back(b.begin() + 8 + 4 * r, b.begin() + 12 + 4 * r);
    return rows;
}

// Whatever the image's place and size, rows go only into the band buffer: rows
// above the band and rows past its bottom are dropped, an image that starts
// left of the page or has no width stores nothing, one past the row's end is cut.
TEST(BeginImageRows, RowsNeverLeaveTheBandBuffer) {
    using Rows = std::vector<std::vector<uint8_t>>;
    const std::vector<uint8_t> zero(4, 0), middle = {0, 0xFF, 0xFF, 0};
    struct Case {
        const char* what;
        int16_t x, y, width;
        int rows_sent;
        Rows expected;
    };
    const Case cases[] = {
        {"inside", 8, 5, 16, 2, {zero, zero, middle, middle, zero, zero, zero, zero}},
        {"starting two rows above the band, too many rows", 8, 9, 16, 12, Rows(8, middle)},
        {"width 0", 0, 7, 0, 8, Rows(8, zero)},
        {"negative width", 0, 7, -5, 8, Rows(8, zero)},
        {"x left of the page", -3, 7, 16, 8, Rows(8, zero)},
        {"past the row's end", 24, 7, 16, 1, {{0, 0, 0, 0xFF}, zero, zero, zero, zero, zero, zero, zero}},
        {"starting past the row", 40, 7, 8, 1, Rows(8, zero)},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.session.begin_image({c.x, c.y, c.width});
        for (int r = 0; r < c.rows_sent; ++r) f.session.image_row({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        EXPECT_EQ(band_rows(f), c.expected) << c.what;
    }
}

}  // namespace
