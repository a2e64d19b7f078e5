// Every deliverable image against the module file format and the entry contract.
#include <gtest/gtest.h>

#include <set>

#include "deliverables.h"
#include "emulator/driver_session.h"
#include "module_map.h"

namespace {
using emu::DriverSession;
using emu::MzImage;

// Checks each deliverable first as a file and then as a loaded module. The fixture loads the image
// named by the test parameter, and the header, stub and slot table tests read it directly, using
// the relocation list to tell which words the loader will patch. The remaining tests hand the same
// image to a DriverSession and watch the results of slot calls, the speaker and the channel.
// Expected values come from the Deliverable entry, with the module map as a second source for
// where a symbol lies.
class ModuleImage : public testing::TestWithParam<Deliverable> {
protected:
    MzImage image = MzImage::load(driver_path(GetParam().name));
};

uint16_t file_word(const MzImage& m, size_t at) { return m.file[at] | m.file[at + 1] << 8; }

TEST_P(ModuleImage, HeaderDescribesTheImageExactly) {
    const MzImage& m = image;
    const auto& h = m.header;
    EXPECT_EQ(m.file[0], 'M');
    EXPECT_EQ(m.file[1], 'Z');
    const size_t header_bytes = h.header_paragraphs * 16u;
    // The table starts at 30 and takes 4 bytes per entry, so 119 entries end at 506, inside the
    // 512 bytes of 32 paragraphs. From 120 on the header is 64 paragraphs.
    EXPECT_EQ(h.header_paragraphs, h.relocation_count > 119 ? 64 : 32);
    EXPECT_EQ(m.file.size(), header_bytes + m.image.size()) << "no trailing bytes";
    // A file of 1000 bytes has 488 in its last page and counts 2 pages; one of exactly 1024 has 0
    // and also 2.
    EXPECT_EQ(h.last_page_bytes, m.file.size() % 512);
    EXPECT_EQ(h.pages, (m.file.size() + 511) / 512);
    EXPECT_EQ(h.min_alloc, h.max_alloc);
    // The stack segment is the first paragraph after the image, rounded up, and the extra memory
    // requested.
    EXPECT_EQ(h.initial_ss, (m.image.size() + 15) / 16 + h.min_alloc);
    EXPECT_EQ(h.initial_sp, 0);
    EXPECT_EQ(h.initial_ip, 0);
    EXPECT_EQ(h.initial_cs, 0);
    EXPECT_EQ(h.relocation_offset, 0x1E);
    EXPECT_EQ(h.overlay, 0);
    EXPECT_EQ(h.one_word, 1);
    for (size_t i = 0x1E + 4u * h.relocation_count; i < header_bytes; ++i)
        ASSERT_EQ(m.file[i], 0) << "header byte " << i << " after the relocation table";
    uint16_t sum = 0;
    // Sums the whole file as little-endian words, checksum field included, modulo 65536. An odd
    // last byte counts as a low byte with a zero high byte.
    for (size_t i = 0; i < m.file.size(); i += 2) sum += i + 1 < m.file.size() ? file_word(m, i) : m.file[i];
    EXPECT_EQ(sum, 0xFFFF) << "header checksum";
}

TEST_P(ModuleImage, ModuleHeaderIsMagicAndEntryStub) {
    const std::vector<uint8_t>& i = image.image;
    const std::vector<uint8_t> magic = {'K', 'y', 'r', 0};
    EXPECT_EQ(std::vector<uint8_t>(i.begin(), i.begin() + 4), magic);
    // Bytes 5 and 6 are left out because they hold the data paragraph, which relocation changes;
    // 11 and 12 are not compared either. The stub ends at byte 13, so slot entries must point to
    // 14 or higher.
    EXPECT_EQ(i[4], 0xB8);
    EXPECT_EQ(i[7], 0x8E);
    EXPECT_EQ(i[8], 0xD8);
    EXPECT_EQ(i[9], 0xFF);
    EXPECT_EQ(i[10], 0xAF);
    EXPECT_EQ(i[13], 0x00);
    std::set<uint32_t> relocated;
    for (const auto& r : image.relocations) relocated.insert(r.image_offset());
    EXPECT_TRUE(relocated.count(5)) << "the stub's data paragraph is relocated";
    EXPECT_LE(image.data_paragraph() * 16u, image.image.size()) << "the data group is last in the image";
}

TEST_P(ModuleImage, SlotTableHoldsRelocatedFarEntriesIntoTheCode) {
    const int slots = GetParam().slots;
    const uint32_t table = image.data_paragraph() * 16u + image.slot_table_offset();
    std::set<uint32_t> relocated;
    for (const auto& r : image.relocations) relocated.insert(r.image_offset());
    for (int s = 0; s < slots; ++s) {
        // An entry is an offset word followed by a segment word. Slot 3 starts 12 bytes into the
        // table, and its segment word, the one relocated, is at 14.
        const uint32_t entry = table + 4u * s;
        ASSERT_LE(entry + 4, image.image.size());
        EXPECT_TRUE(relocated.count(entry + 2)) << "slot " << s << " segment word relocated";
        EXPECT_EQ(image.word_at(entry + 2), 0) << "slot " << s << " lies in the first code segment";
        EXPECT_GE(image.word_at(entry), 14) << "slot " << s << " points past the module header";
    }
    // The word where one more entry would have its segment must not be relocated, which catches a
    // table longer than the stated slot count.
    EXPECT_FALSE(relocated.count(table + 4u * slots + 2)) << "no entry past slot " << slots - 1;
    const ModuleMap map = ModuleMap::load(GetParam().name);
    EXPECT_EQ(map.at("slot_table").image_offset, table);
}

TEST_P(ModuleImage, CarriesItsChannelParams) {
    const Deliverable& d = GetParam();
    const ModuleMap map = ModuleMap::load(d.name);
    // ASSERT stops here on a mismatch, so at() below is not asked for a symbol the map lacks.
    ASSERT_EQ(map.has("channel_params"), d.has_channel);
    if (!d.has_channel) return;
    const uint32_t at = map.at("channel_params").image_offset;
    EXPECT_EQ(map.at("channel_params").section, ".data");
    EXPECT_EQ(image.word_at(at), d.channel_kind);
    // The stored word has no speed bits; for modules that add them, open hands over 0x060C
    // instead.
    EXPECT_EQ(image.word_at(at + 2), 0x0600);
    EXPECT_EQ(image.word_at(at + 4), d.channel_ticks);
}

// What the host's channel receives at open: the module's ChannelParams with the
// speed bits of a module left at its default speed.
TEST_P(ModuleImage, OpenHandsTheChannelItsParams) {
    const Deliverable& d = GetParam();
    DriverSession s(image);
    s.open();
    const auto& calls = s.channel().calls();
    if (calls.empty()) GTEST_SKIP() << d.name << " has no driver_open of its own yet";
    // rfind with position 0 tests for a prefix, so whole families of names match the first two
    // conditions.
    const bool no_speed_bits = d.name.rfind("threepass", 0) == 0 || d.name.rfind("cmyk-", 0) == 0 ||
                               d.name == "hpgl" || d.name == "pcl5";
    EXPECT_EQ(calls[0].kind, emu::ChannelCall::open);
    EXPECT_EQ(calls[0].params[0], d.channel_kind);
    EXPECT_EQ(calls[0].params[1], no_speed_bits ? 0x0600 : 0x060C);
    EXPECT_EQ(calls[0].params[2], d.channel_ticks);
}

// The same calls give the same results wherever the module is loaded, and only
// the relocated words differ between two loads.
TEST_P(ModuleImage, LoadsAtAnyParagraph) {
    const uint16_t low = 0x2200, high = 0x5000;
    DriverSession a(image, low), b(image, high);
    const uint32_t size = image.image.size();
    // Memory is copied before any slot is called, since running code could change the data and
    // blur the comparison.
    std::vector<uint8_t> ma = a.machine().read(low * 16u, size), mb = b.machine().read(high * 16u, size);
    std::set<uint32_t> relocated;
    for (const auto& r : image.relocations) relocated.insert(r.image_offset());
    for (uint32_t i = 0; i < size; ++i) {
        if (relocated.count(i)) {
            const uint16_t wa = ma[i] | ma[i + 1] << 8, wb = mb[i] | mb[i + 1] << 8;
            // The load paragraphs differ by 0x5000 - 0x2200 = 0x2E00, and so must each relocated
            // word. The extra increment skips its high byte.
            ASSERT_EQ(uint16_t(wb - wa), high - low) << "relocated word at " << i;
            ++i;
        } else {
            ASSERT_EQ(ma[i], mb[i]) << "byte " << i << " depends on the load address";
        }
    }
    const uint16_t last = uint16_t(GetParam().slots - 1);
    for (uint16_t s : {uint16_t(4), uint16_t(5), uint16_t(19), last}) {
        const uint16_t ra = a.call(s, {}), rb = b.call(s, {});
        if (GetParam().default_routine == Default::bare_return) {
            // A bare return hands back the host's data segment, so each session is compared with
            // its own host.
            EXPECT_EQ(ra, a.host().data_segment());
            EXPECT_EQ(rb, b.host().data_segment());
        } else if (GetParam().default_routine == Default::return_zero) {
            EXPECT_EQ(ra, 0);
            EXPECT_EQ(rb, 0);
        }
    }
}

TEST_P(ModuleImage, UnimplementedSlotsReachTheDefaultRoutine) {
    DriverSession s(image);
    const uint16_t last = uint16_t(GetParam().slots - 1);
    for (uint16_t slot : {uint16_t(4), uint16_t(5), uint16_t(19), last}) {
        // Counted anew for each slot, because beeps from earlier slots in this loop stay in the
        // list.
        const size_t tones_before = s.speaker().tones().size();
        const uint16_t result = s.call(slot, {});
        switch (GetParam().default_routine) {
            case Default::return_zero: EXPECT_EQ(result, 0) << "slot " << slot; break;
            case Default::bare_return: EXPECT_EQ(result, s.host().data_segment()) << "slot " << slot; break;
            case Default::beep: {
                ASSERT_EQ(s.speaker().tones().size(), tones_before + 1) << "slot " << slot;
                const emu::Tone& t = s.speaker().tones().back();
                EXPECT_EQ(t.divisor, 2704);
                EXPECT_EQ(t.ticks, 3u);
                break;
            }
        }
    }
    // The default routine must not touch the channel, whichever of the three kinds it is.
    EXPECT_TRUE(s.channel().calls().empty());
}

std::string name_of(const testing::TestParamInfo<Deliverable>& i) { return test_name(i.param); }

// Runs every test above once per deliverable, so a new entry in deliverables() is covered without
// changes here.
INSTANTIATE_TEST_SUITE_P(Deliverables, ModuleImage, testing::ValuesIn(deliverables()), name_of);

}  // namespace
