// The raster modules answer spans and rectangles that lie outside the current
// band in entry stubs of their own, without the full slot entry. The same calls
// through the full entry must leave everything the host and later calls can see
// exactly alike: the answer, the flags and registers, every byte of the module
// but the full entry's scratch, and the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "module_map.h"

namespace {
using emu::Reg;

struct Call {
    uint16_t slot;
    std::vector<int16_t> args;
};

std::string describe(const Call& c) {
    std::string s = c.slot == slot::draw_span ? "draw_span(" : c.slot == slot::fill_rect ? "fill_rect(" : "slot(";
    for (size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + std::to_string(c.args[i]);
    return s + ")";
}

// Spans and rectangles at the band's edges (top row t, bottom row b), one row
// beyond them and at the ends of the coordinates.
std::vector<Call> edge_calls(int16_t t, int16_t b) {
    const auto y = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    std::vector<Call> calls;
    for (int row : {int(t), t + 1, int(b), b - 1, 32767, -32768}) {
        calls.push_back({slot::draw_span, {3, 40, y(row)}});
        calls.push_back({slot::draw_span, {40, 3, y(row)}});  // x_right < x_left
    }
    const int rects[][2] = {
        {t, t},           {t + 1, t + 50}, {b, b},          {b - 50, b - 1}, {b - 1, t + 1},
        {t + 1, b - 1},   {t, b},          {-32768, 32767}, {32767, 32767},  {-32768, -32768},
        {b - 1, b},       {t, t + 1},
    };
    for (const auto& r : rects) calls.push_back({slot::fill_rect, {5, y(r[0]), 20, y(r[1])}});
    return calls;
}

struct Twin {
    explicit Twin(const std::string& name)
        : map(ModuleMap::load(name)), fast(driver_path(name)), full(driver_path(name)) {
        // Point the full twin's span and rectangle entries at the full slot entry.
        const uint16_t entry = map.at("slot_entry").segment_offset;
        for (int s : {int(slot::draw_span), int(slot::fill_rect)}) {
            EXPECT_NE(table_entry(fast, s), entry) << "slot " << s << " has an entry of its own";
            full.machine().write16(table_address(full) + 4u * s, entry);
        }
    }
    ModuleMap map;
    emu::DriverSession fast, full;

    uint32_t table_address(emu::DriverSession& s) {
        return emu::linear(s.host().data_segment(), s.host().image().slot_table_offset());
    }
    uint16_t table_entry(emu::DriverSession& s, int slot) { return s.machine().read16(table_address(s) + 4u * slot); }
    int16_t band_word(emu::DriverSession& s, size_t field) {
        const uint32_t info = s.host().data_segment() * 16u + map.at("driver_info").segment_offset;
        return int16_t(s.machine().read16(info + uint32_t(field)));
    }

    // The module's memory without what the full entry writes for itself and
    // nothing reads across calls, and without the two rewritten entries.
    std::vector<uint8_t> module_memory(emu::DriverSession& s) {
        const uint32_t base = s.host().load_paragraph() * 16u;
        std::vector<uint8_t> m = s.machine().read(base, s.host().image().total_paragraphs() * 16u);
        const uint32_t data = (s.host().data_segment() - s.host().load_paragraph()) * 16u;
        auto blank = [&](uint32_t at, uint32_t bytes) { std::fill(m.begin() + at, m.begin() + at + bytes, 0); };
        auto symbol = [&](const char* name, uint32_t bytes) { blank(map.at(name).image_offset, bytes); };
        symbol("host_frame", 6);
        symbol("module_frame", 6);
        symbol("slot_args", 16);
        symbol("interrupt_regs", 18);
        symbol("dispatched_slot", 2);
        symbol("module_stack", map.at("module_stack_top").segment_offset - map.at("module_stack").segment_offset);
        for (int slot : {int(slot::draw_span), int(slot::fill_rect)})
            blank(data + s.host().image().slot_table_offset() + 4u * slot, 2);
        return m;
    }

    void both(const Call& c) {
        std::vector<uint16_t> words(c.args.begin(), c.args.end());
        const uint16_t a = fast.call(c.slot, words), b = full.call(c.slot, words);
        EXPECT_EQ(a, b) << describe(c);
        for (Reg r : {Reg::flags, Reg::esi, Reg::edi, Reg::ebp, Reg::fs, Reg::gs})
            EXPECT_EQ(fast.machine().reg(r), full.machine().reg(r)) << describe(c) << " register " << int(r);
        const std::vector<uint8_t> f = module_memory(fast), g = module_memory(full);
        const auto differ = std::mismatch(f.begin(), f.end(), g.begin());
        EXPECT_TRUE(differ.first == f.end())
            << describe(c) << " left the module different from image offset 0x" << std::hex << (differ.first - f.begin());
    }
    void at_band_edges() {
        const int16_t t = band_word(fast, offsetof(DriverInfo, band_top));
        const int16_t b = band_word(fast, offsetof(DriverInfo, band_bottom));
        ASSERT_EQ(t, band_word(full, offsetof(DriverInfo, band_top)));
        ASSERT_EQ(b, band_word(full, offsetof(DriverInfo, band_bottom)));
        for (const Call& c : edge_calls(t, b)) both(c);
    }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        for (emu::DriverSession* s : {&fast, &full}) {
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
        }
    }
};

// A colour and a one-plane module; escp9-wide's last band of 684 rows is short.
TEST(OutsideTheBand, AnsweredAsTheFullEntryAnswers) {
    for (const char* name : {"escp9colour-wide", "escp9-wide"}) {
        SCOPED_TRACE(name);
        Twin m(name);
        m.at_band_edges();  // before the open: no job
        ASSERT_EQ(m.fast.open(), m.full.open());
        for (emu::DriverSession* s : {&m.fast, &m.full}) s->write_info_field<uint8_t>(offsetof(DriverInfo, copies), 1);
        m.at_band_edges();  // in the job, before the first begin_band
        for (int band = 0, more = 1; more; ++band) {
            SCOPED_TRACE("band " + std::to_string(band));
            m.both({slot::begin_band, {}});
            // A new colour before every band: a call that draws nothing must not
            // take it into the level cache either.
            m.colour(uint8_t(40 * band), uint8_t(255 - 30 * band), 128);
            m.at_band_edges();
            more = m.fast.end_band();
            ASSERT_EQ(more, m.full.end_band());
        }
        EXPECT_TRUE(m.fast.channel().stream() == m.full.channel().stream());
        m.both({slot::driver_close, {0}});
        m.at_band_edges();  // after the close: no job
        EXPECT_TRUE(m.fast.channel().stream() == m.full.channel().stream());
    }
}
}  // namespace
