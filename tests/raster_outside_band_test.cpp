// The banded modules of every kind answer spans and rectangles (and pcl5's raster
// lines, cmyspool's raster lines and polygons) that lie outside the current band
// in the framework's band test entries, without the full slot
// entry. The same calls through the full entry must leave everything the host and
// later calls can see exactly alike: the answer, the flags and registers, every
// byte of the module but the full entry's scratch, and the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deliverables.h"
#include "dpalette_rig.h"
#include "emulator/dpalette_device.h"
#include "emulator/driver_session.h"
#include "emulator/port_recorder_device.h"
#include "module_map.h"

namespace {
using emu::Reg;

// A polyline or polygon call's args are its count (and closed flag); the points
// go to a host buffer, or `at_offset` stands for their address in the buffer's segment.
struct Call {
    uint16_t slot;
    std::vector<int16_t> args;
    std::vector<std::pair<int16_t, int16_t>> points = {};
    std::optional<uint16_t> at_offset = {};
};

bool takes_points(uint16_t s) { return s == slot::draw_polyline || s == slot::fill_polygon; }

std::string describe(const Call& c) {
    std::string s = c.slot == slot::draw_span       ? "draw_span("
                    : c.slot == slot::fill_rect     ? "fill_rect("
                    : c.slot == slot::draw_polyline ? "draw_polyline("
                    : c.slot == slot::fill_polygon  ? "fill_polygon("
                                                    : "slot(";
    for (size_t i = 0; i < c.args.size(); ++i) s += (i ? ", " : "") + std::to_string(c.args[i]);
    for (const auto& [x, y] : c.points) s += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return s + ")";
}

// Point lists beside the band, reaching into it or across it, and lists the
// full path does not read.
std::vector<Call> edge_lines(int16_t t, int16_t b, bool polygons) {
    const auto y = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    std::vector<std::vector<std::pair<int16_t, int16_t>>> lists;
    for (int row : {int(t), t + 1, int(b), b - 1, 32767, -32768}) lists.push_back({{3, y(row)}, {40, y(row)}});
    lists.push_back({{3, y(t + 1)}, {40, y(b - 1)}});                   // across the band
    // Away from what the spans drew, so that a dot of theirs shows.
    lists.push_back({{100, y(t + 4)}, {400, t}});                       // from above to the top row
    lists.push_back({{200, y(b - 4)}, {205, y(b - 1)}, {500, b}});      // from below to the bottom row
    lists.push_back({{0, y(t + 5)}, {10, b}, {20, y(t + 5)}});           // one point on the bottom row
    lists.push_back({{0, y(t + 1)}, {5, y(t + 9)}, {9, 32767}});         // all above
    lists.push_back({{0, y(b - 1)}, {5, y(b - 90)}, {9, -32768}, {2, y(b - 2)}});  // all below
    lists.push_back({{7, y(t + 3)}});                                   // one point
    std::vector<Call> calls;
    for (const auto& l : lists) {
        const int16_t n = int16_t(l.size());
        for (int16_t closed : {0, 1}) calls.push_back({slot::draw_polyline, {n, closed}, l});
        if (polygons) calls.push_back({slot::fill_polygon, {n}, l});
    }
    const std::vector<std::pair<int16_t, int16_t>> above = {{1, y(t + 1)}, {2, y(t + 1)}};
    for (int16_t n : {0, -1, 0x4000}) calls.push_back({slot::draw_polyline, {n, 0}, above});
    calls.push_back({slot::draw_polyline, {4, 0}, above, uint16_t(0xFFF4)});  // runs past its segment
    return calls;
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

// A deliverable in the mode whose spans and rectangles stand behind the band
// test: its options, and what the emulated PC must hold for it to print (its
// recorder on the port the options name, its configuration file).
struct Kind {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> options;
    std::function<std::shared_ptr<void>(emu::DriverSession&)> attach;
    // Whether the rectangle has the band test too (cmyspool's vector mode sends
    // every rectangle).
    bool rect_tested = true;
    // The entries in front of the polyline and polygon slots in the job, if any.
    const char* polyline_entry = nullptr;
    const char* polygon_entry = nullptr;
};

struct Twin {
    explicit Twin(const Kind& k) : kind(k), map(ModuleMap::load(k.name)), fast(driver_path(k.name)), full(driver_path(k.name)) {
        for (emu::DriverSession* s : {&fast, &full}) {
            if (kind.attach) devices.push_back(kind.attach(*s));
            for (const auto& [n, v] : kind.options) s->set_option(n, v);
        }
        route_full_twin();
    }
    // Points the full twin's span and rectangle entries at the full slot entry;
    // again after anything that may set the slots (options, the open).
    std::vector<int> rerouted() const {
        std::vector<int> slots = {int(slot::draw_span), int(slot::fill_rect)};
        if (kind.polyline_entry) slots.push_back(slot::draw_polyline);
        if (kind.polygon_entry) slots.push_back(slot::fill_polygon);
        return slots;
    }
    void route_full_twin() {
        const uint16_t entry = map.at("slot_entry").segment_offset;
        for (int s : rerouted()) full.machine().write16(table_address(full) + 4u * s, entry);
    }
    void expect_band_tests() {
        const uint16_t entry = map.at("slot_entry").segment_offset;
        EXPECT_EQ(table_entry(fast, slot::draw_span), map.at("band_span_entry").segment_offset);
        EXPECT_EQ(table_entry(fast, slot::fill_rect), kind.rect_tested ? map.at("band_rect_entry").segment_offset : entry);
        if (kind.polyline_entry)
            EXPECT_EQ(table_entry(fast, slot::draw_polyline), map.at(kind.polyline_entry).segment_offset);
        if (kind.polygon_entry)
            EXPECT_EQ(table_entry(fast, slot::fill_polygon), map.at(kind.polygon_entry).segment_offset);
    }
    Kind kind;
    std::vector<std::shared_ptr<void>> devices;
    ModuleMap map;
    emu::DriverSession fast, full;

    uint32_t table_address(emu::DriverSession& s) {
        return emu::linear(s.host().data_segment(), s.host().image().slot_table_offset());
    }
    uint16_t table_entry(emu::DriverSession& s, int slot) { return s.machine().read16(table_address(s) + 4u * slot); }
    int16_t band_word(emu::DriverSession& s, size_t field) {
        const uint32_t info = s.host().data_segment() * 16u + map.at("band_test_info").segment_offset;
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
        for (int slot : rerouted()) blank(data + s.host().image().slot_table_offset() + 4u * slot, 2);
        return m;
    }

    std::vector<uint16_t> words_of(emu::DriverSession& s, const Call& c) {
        std::vector<uint16_t> words(c.args.begin(), c.args.end());
        if (!takes_points(c.slot)) return words;
        std::vector<uint8_t> bytes;
        for (const auto& [x, y] : c.points)
            for (int16_t v : {x, y}) bytes.insert(bytes.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
        s.host().reset_buffers();
        const emu::HostBuffer at = s.host().put(bytes);
        words.insert(words.begin() + 1, {c.at_offset ? *c.at_offset : at.offset, at.segment});
        return words;
    }
    void both(const Call& c) {
        const uint16_t a = fast.call(c.slot, words_of(fast, c)), b = full.call(c.slot, words_of(full, c));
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
        if (kind.polyline_entry)
            for (const Call& c : edge_lines(t, b, kind.polygon_entry != nullptr)) both(c);
    }
    void colour(uint8_t r, uint8_t g, uint8_t b) {
        for (emu::DriverSession* s : {&fast, &full}) {
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), r);
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), g);
            s->write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), b);
        }
    }
};

template <class Device> std::shared_ptr<void> device(std::shared_ptr<Device> d) { return d; }

const Kind KINDS[] = {
    // A colour and a one-plane raster module; escp9-wide's last band of 684 rows is short.
    {"escp9colour-wide", {}, {}},
    {"escp9-wide", {}, {}},
    {"pcl5", {{3, 1}}, {}, true, "band_polyline_entry"},  // the raster personality
    {"pcl5", {{3, 2}, {4, 2}}, {}, true, "band_polyline_entry"},  // at 150 dpi, random thresholds
    {"pclcolour", {}, {}},
    {"cmyspool-a3", {{2, 1}}, {}, true, "nothing_drawn_entry", "nothing_drawn_entry"},  // raster mode
    {"cmyspool-small", {{2, 0}}, {}, false},  // vector mode: one band, every rectangle sent
    {"threepass", {}, {}},
    {"udkpage", {}, {}},
    {"cmyk-large", {}, {}},
    {"rgb-serial", {}, {}},
    {"mono-blocks", {{2, 1}, {4, 1}}, {}},  // random words
    {"screenfilm", {{0, 3}}, [](emu::DriverSession& s) { s.camera().attach(0); return std::shared_ptr<void>(); }},
    {"dpalette", {{0, 0}, {1, 0}},
     [](emu::DriverSession& s) {
         s.dos().put_file("\\dpalette.cfg", dpalette_test::DpConfig{}.bytes());
         return device(std::make_shared<emu::DpaletteDevice>(s.machine(), s.clock(), s.bios_data(), 1, 0x378));
     }},
    {"filmrec", {{0, 1}, {1, 0}},
     [](emu::DriverSession& s) { return device(std::make_shared<emu::PortRecorderDevice>(s.machine(), s.clock(), 0x378)); }},
};

TEST(OutsideTheBand, AnsweredAsTheFullEntryAnswers) {
    for (const Kind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        Twin m(kind);
        m.at_band_edges();  // before the open: no job
        ASSERT_EQ(m.fast.open(), 0);
        ASSERT_EQ(m.full.open(), 0);
        m.route_full_twin();
        m.expect_band_tests();
        // The entries read the band rows of the DriverInfo the module publishes.
        EXPECT_EQ(m.fast.info_far_address().segment, m.fast.host().data_segment());
        EXPECT_EQ(m.fast.info_far_address().offset, m.map.at("band_test_info").segment_offset);
        for (emu::DriverSession* s : {&m.fast, &m.full}) {
            s->write_info_field<uint8_t>(offsetof(DriverInfo, copies), 1);
            s->set_clip(0, 0, 30000, 30000);  // the whole page: what the calls reach is drawn
        }
        m.at_band_edges();  // in the job, before the first begin_band
        for (int band = 0, more = 1; more; ++band) {
            SCOPED_TRACE("band " + std::to_string(band));
            ASSERT_LT(band, 400);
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

// A module links the entries only when a slot of its uses them; it must then
// name its DriverInfo, or the entries would read the band rows at offset 0.
TEST(OutsideTheBand, EveryModuleWithTheEntriesNamesItsDriverInfo) {
    for (const Deliverable& d : deliverables()) {
        const ModuleMap map = ModuleMap::load(d.name);
        if (!map.has("band_span_entry")) continue;
        EXPECT_TRUE(map.has("band_test_info") && map.at("band_test_info").segment_offset != 0) << d.name;
    }
}
}  // namespace
