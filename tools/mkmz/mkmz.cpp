// mkmz: turns a module linked by framework/module.ld (with `ld -q`, so the
// relocations are kept) into the DOS MZ image the host loads.
//
// Segment relocations: every R_386_16 against a __seg_* symbol is a paragraph
// number that the loader must fix. Slot table entries are 32-bit far code
// addresses: their high word (the code paragraph) is fixed too.
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "mkmz: " << message << "\n";
    std::exit(1);
}

// The accessors return pointers into bytes, so they stay valid only while that vector is left
// unchanged.
struct Elf {
    std::vector<uint8_t> bytes;
    const Elf32_Ehdr* header() const { return reinterpret_cast<const Elf32_Ehdr*>(bytes.data()); }
    const Elf32_Shdr* section(size_t i) const {
        return reinterpret_cast<const Elf32_Shdr*>(bytes.data() + header()->e_shoff) + i;
    }
    size_t section_count() const { return header()->e_shnum; }
    const char* string_at(size_t table, size_t offset) const {
        return reinterpret_cast<const char*>(bytes.data() + section(table)->sh_offset + offset);
    }
    std::string section_name(size_t i) const { return string_at(header()->e_shstrndx, section(i)->sh_name); }
    std::optional<size_t> find_section(const std::string& name) const {
        for (size_t i = 0; i < section_count(); ++i)
            if (section_name(i) == name) return i;
        return std::nullopt;
    }
};

Elf read_elf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    Elf elf;
    elf.bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The size test must come first, since the tests after it read header fields from the buffer.
    if (elf.bytes.size() < sizeof(Elf32_Ehdr) || std::memcmp(elf.bytes.data(), ELFMAG, SELFMAG) != 0 ||
        elf.header()->e_ident[EI_CLASS] != ELFCLASS32 || elf.header()->e_machine != EM_386)
        fail(std::string(path) + " is not an i386 ELF file");
    return elf;
}

struct Symbol {
    std::string name;
    uint32_t value;
    uint32_t size;
    uint16_t section;
};

std::vector<Symbol> read_symbols(const Elf& elf, size_t& symtab_index) {
    auto symtab = elf.find_section(".symtab");
    if (!symtab) fail("no symbol table");
    symtab_index = *symtab;
    const Elf32_Shdr* s = elf.section(*symtab);
    std::vector<Symbol> out;
    auto* entries = reinterpret_cast<const Elf32_Sym*>(elf.bytes.data() + s->sh_offset);
    // The symbols keep their table order, unnamed ones included, because relocations refer to them
    // by index. sh_link of the symbol table names the section that holds its strings.
    for (size_t i = 0; i < s->sh_size / sizeof(Elf32_Sym); ++i)
        out.push_back({elf.string_at(s->sh_link, entries[i].st_name), entries[i].st_value, entries[i].st_size,
                       entries[i].st_shndx});
    return out;
}

void put16(std::vector<uint8_t>& v, size_t at, uint16_t w) {
    v[at] = w & 0xFF;
    v[at + 1] = w >> 8;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: mkmz module.elf module.drv [module.map]\n";
        return 2;
    }
    Elf elf = read_elf(argv[1]);
    size_t symtab_index = 0;
    std::vector<Symbol> symbols = read_symbols(elf, symtab_index);
    // Holds pointers into symbols, which must not grow from here on. When a name occurs twice, the
    // later symbol wins.
    std::map<std::string, const Symbol*> by_name;
    for (const Symbol& s : symbols)
        if (!s.name.empty()) by_name[s.name] = &s;
    auto value_of = [&](const std::string& name) -> uint32_t {
        auto it = by_name.find(name);
        if (it == by_name.end()) fail("missing symbol " + name);
        return it->second->value;
    };

    // Where each loadable section starts in the image.
    const std::map<std::string, std::string> lma_symbol = {
        {".text", "__seg_text"}, {".far1", "__seg_far1"}, {".far2", "__seg_far2"},
        {".far3", "__seg_far3"}, {".data", "__seg_data"}};
    std::map<size_t, uint32_t> section_lma;
    for (size_t i = 0; i < elf.section_count(); ++i) {
        const Elf32_Shdr* s = elf.section(i);
        if (!(s->sh_flags & SHF_ALLOC)) continue;
        std::string name = elf.section_name(i);
        // .bss takes no room in the image; its size enters only through __bss_size and the memory
        // request in the header.
        if (name == ".bss") continue;
        auto it = lma_symbol.find(name);
        if (it == lma_symbol.end()) {
            if (s->sh_size == 0) continue;
            fail("unexpected section " + name);
        }
        // Symbol values and relocation offsets are used below as offsets from the section start,
        // which holds only for sections linked at address 0. The __seg_ symbols count paragraphs,
        // so 0x0123 places a section at 0x1230.
        if (s->sh_addr != 0) fail(name + " does not start at offset 0 of its segment");
        section_lma[i] = value_of(it->second) * 16;
    }

    const uint32_t image_size = value_of("__image_end");
    const uint32_t bss_size = value_of("__bss_size");
    // Gaps between sections stay zero, as do sections that carry no file data.
    std::vector<uint8_t> image(image_size, 0);
    for (auto [index, lma] : section_lma) {
        const Elf32_Shdr* s = elf.section(index);
        if (s->sh_type == SHT_NOBITS) continue;
        if (lma + s->sh_size > image_size) fail(elf.section_name(index) + " lies past the image end");
        std::memcpy(image.data() + lma, elf.bytes.data() + s->sh_offset, s->sh_size);
    }

    const Symbol* slot_table = by_name.count("slot_table") ? by_name["slot_table"] : nullptr;
    if (!slot_table) fail("no slot_table");
    auto text_index = elf.find_section(".text");
    auto data_index = elf.find_section(".data");

    // MZ relocation entries: (segment paragraph, offset) of each word to fix.
    std::set<uint32_t> fixups;
    for (size_t i = 0; i < elf.section_count(); ++i) {
        const Elf32_Shdr* rel = elf.section(i);
        if (rel->sh_type == SHT_RELA) fail("unexpected RELA relocations");
        // Relocations against another symbol table cannot be looked up in symbols. Those for
        // sections outside the image, such as debug data, are passed over below.
        if (rel->sh_type != SHT_REL || rel->sh_link != symtab_index) continue;
        auto target = section_lma.find(rel->sh_info);
        if (target == section_lma.end()) continue;
        auto* entries = reinterpret_cast<const Elf32_Rel*>(elf.bytes.data() + rel->sh_offset);
        for (size_t k = 0; k < rel->sh_size / sizeof(Elf32_Rel); ++k) {
            const uint32_t type = ELF32_R_TYPE(entries[k].r_info);
            const Symbol& sym = symbols[ELF32_R_SYM(entries[k].r_info)];
            const uint32_t at = target->second + entries[k].r_offset;
            // rfind with position 0 is a prefix test. The fixups set sorts the offsets and stores
            // a repeated one once.
            if (type == R_386_16 && sym.name.rfind("__seg_", 0) == 0) {
                fixups.insert(at);
            } else if (type == R_386_32 && data_index && rel->sh_info == *data_index &&
                       entries[k].r_offset >= slot_table->value &&
                       entries[k].r_offset < slot_table->value + slot_table->size) {
                // The loader adds its paragraph to the high word only, so an entry at image offset
                // 0x200 is fixed at 0x202. The low word is an offset in .text and stays as linked.
                if (!text_index || sym.section != *text_index) fail("slot table entry outside the code");
                fixups.insert(at + 2);
            }
        }
    }

    // The header: 32 paragraphs, or 64 when the table outgrows 512 bytes.
    const uint32_t header_paragraphs = fixups.size() > 119 ? 64 : 32;
    if (0x1E + fixups.size() * 4 > header_paragraphs * 16) fail("too many relocations");
    // The .bss first uses the rest of the last image paragraph. An image of 4660 bytes fills 292
    // paragraphs; with 100 bytes of .bss the total is 298, so 6 more are requested.
    const uint32_t image_paragraphs = (image_size + 15) / 16;
    const uint32_t min_alloc = (image_size + bss_size + 15) / 16 - image_paragraphs;
    const uint32_t file_size = header_paragraphs * 16 + image_size;

    std::vector<uint8_t> header(header_paragraphs * 16, 0);
    header[0] = 'M';
    header[1] = 'Z';
    // MZ stores the size as bytes in the last 512-byte page and a page count that includes it. A
    // file of 5172 bytes gives 52 and 11, and a remainder of 0 stands for a full last page.
    put16(header, 0x02, file_size % 512);
    put16(header, 0x04, (file_size + 511) / 512);
    put16(header, 0x06, fixups.size());
    put16(header, 0x08, header_paragraphs);
    put16(header, 0x0A, min_alloc);
    // The maximum equals the minimum, so the module asks for no memory beyond its .bss.
    put16(header, 0x0C, min_alloc);
    put16(header, 0x0E, image_paragraphs + min_alloc);
    put16(header, 0x10, 0);
    put16(header, 0x14, 0);
    put16(header, 0x16, 0);
    put16(header, 0x18, 0x1E);
    put16(header, 0x1A, 0);
    put16(header, 0x1C, 1);
    size_t entry = 0x1E;
    // Each entry is an offset followed by a segment. 0x12345 is stored as offset 5 in segment
    // 0x1234, which keeps the offset below 16.
    for (uint32_t at : fixups) {
        put16(header, entry, at & 0xF);
        put16(header, entry + 2, at >> 4);
        entry += 4;
    }

    std::vector<uint8_t> file = header;
    file.insert(file.end(), image.begin(), image.end());
    // The checksum field at 0x12 must still be zero while the words are added. The sum wraps at 16
    // bits, an odd last byte counts as a low byte, and storing the complement brings the total to
    // 0xFFFF.
    uint16_t sum = 0;  // the words of the whole file add up to 0xFFFF
    for (size_t i = 0; i < file.size(); i += 2)
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    put16(file, 0x12, static_cast<uint16_t>(~sum));

    // The map: where each named object of the module lies, as image offsets,
    // for tests and for people reading a dump.
    if (argc == 4) {
        std::ofstream map(argv[3]);
        auto bss_index = elf.find_section(".bss");
        // Symbols that belong to no section of the module, such as absolute and undefined ones,
        // get no line.
        for (const Symbol& sym : symbols) {
            // Uninitialised data lies in the data segment, behind the image.
            uint32_t base;
            if (auto lma = section_lma.find(sym.section); lma != section_lma.end()) base = lma->second;
            else if (bss_index && sym.section == *bss_index) base = value_of("__seg_data") * 16;
            else continue;
            if (sym.name.empty()) continue;
            char line[256];
            // The columns are image offset, section, offset within the section and name. A symbol
            // at 0x12 in .data, with that segment at paragraph 0x300, is listed at 03012.
            std::snprintf(line, sizeof line, "%05X %-6s %04X %s\n", base + sym.value,
                          elf.section_name(sym.section).c_str(), sym.value, sym.name.c_str());
            map << line;
        }
        if (!map) fail(std::string("cannot write ") + argv[3]);
    }

    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), file.size());
    if (!out) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
