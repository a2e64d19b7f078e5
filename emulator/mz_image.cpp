/*
 * Turns the bytes of an MZ executable into a header, a relocation list and an image. load() reads
 * the whole file and hands it to parse(), which throws std::runtime_error when sizes or offsets do
 * not fit together. code_bytes() then works on the parsed image and its relocations.
 */
#include "mz_image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace emu {
namespace {
uint16_t word(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
}  // namespace

MzImage MzImage::parse(const std::vector<uint8_t>& file) {
    if (file.size() < 0x1E || file[0] != 'M' || file[1] != 'Z') throw std::runtime_error("not an MZ file");
    MzImage m;
    m.file = file;
    // Field i comes from file offset 2 + 2i, so the order of MzHeader's members must stay that of
    // the file.
    uint16_t* fields = &m.header.last_page_bytes;
    for (int i = 0; i < 14; ++i) fields[i] = word(file, 2 + 2 * i);
    const size_t header_bytes = m.header.header_paragraphs * 16u;
    size_t file_size = m.header.pages * 512u;
    // A last page of 0 bytes means a full one. With 3 pages and 100 bytes in the last: 1536 - 412
    // = 1124.
    if (m.header.last_page_bytes != 0) file_size -= 512 - m.header.last_page_bytes;
    if (header_bytes > file.size() || file_size > file.size() || file_size < header_bytes)
        throw std::runtime_error("MZ sizes do not match the file");
    if (m.header.relocation_offset + m.header.relocation_count * 4u > header_bytes)
        throw std::runtime_error("relocation table past the header");
    for (uint16_t i = 0; i < m.header.relocation_count; ++i) {
        size_t at = m.header.relocation_offset + 4u * i;
        m.relocations.push_back({word(file, at), word(file, at + 2)});
    }
    m.image.assign(file.begin() + header_bytes, file.begin() + file_size);
    for (const MzRelocation& r : m.relocations)
        if (r.image_offset() + 2 > m.image.size()) throw std::runtime_error("relocation outside the image");
    if (m.image.size() < 14) throw std::runtime_error("image too small for the module header");
    return m;
}

uint32_t MzImage::code_bytes() const {
    uint32_t first = data_paragraph();
    // Relocated words hold paragraphs relative to the image. With data at 30h and words 0, 20h and
    // 30h, the code ends at 200h.
    for (const MzRelocation& r : relocations)
        if (const uint16_t paragraph = word_at(r.image_offset()); paragraph != 0 && paragraph < first) first = paragraph;
    return first * 16u;
}

MzImage MzImage::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return parse(bytes);
}

}  // namespace emu
