// A driver module file as the host reads it: the MZ header, its relocation
// table and the image that follows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct MzHeader {
    uint16_t last_page_bytes, pages, relocation_count, header_paragraphs, min_alloc, max_alloc;
    uint16_t initial_ss, initial_sp, checksum, initial_ip, initial_cs, relocation_offset, overlay, one_word;
};

struct MzRelocation {
    uint16_t offset, segment;
    uint32_t image_offset() const { return segment * 16u + offset; }
};

struct MzImage {
    MzHeader header{};
    std::vector<MzRelocation> relocations;
    std::vector<uint8_t> image;  // the bytes after the header, exactly as in the file
    std::vector<uint8_t> file;

    uint32_t image_paragraphs() const { return (uint32_t(image.size()) + 15) / 16; }
    // Paragraphs the loaded module occupies: the image and its uninitialised data.
    uint32_t total_paragraphs() const { return image_paragraphs() + header.min_alloc; }
    uint16_t word_at(uint32_t image_offset) const { return image[image_offset] | image[image_offset + 1] << 8; }
    // The data paragraph (relative to the image) that the entry stub loads into DS.
    uint16_t data_paragraph() const { return word_at(5); }
    uint16_t slot_table_offset() const { return word_at(11); }
    // The code at the start of the image: up to the first other segment that
    // the image refers to (the code segment itself is paragraph 0).
    uint32_t code_bytes() const;
    // Where a slot's far entry (offset, then code paragraph) lies in the data segment.
    uint32_t slot_entry_offset(int slot) const { return slot_table_offset() + 4u * uint32_t(slot); }
    // The far entry of a slot as the image holds it at load time (the code
    // paragraph relative to the image).
    uint32_t slot_entry(int slot) const {
        const uint32_t at = data_paragraph() * 16u + slot_entry_offset(slot);
        return word_at(at) | uint32_t(word_at(at + 2)) << 16;
    }
    // No module implements this slot: its entry is the module's default routine.
    static constexpr int DEFAULT_ROUTINE_SLOT = 4;
    bool slot_is_default_routine(int slot) const { return slot_entry(slot) == slot_entry(DEFAULT_ROUTINE_SLOT); }

    static MzImage parse(const std::vector<uint8_t>& file);  // throws std::runtime_error
    static MzImage load(const std::string& path);
};

}  // namespace emu
