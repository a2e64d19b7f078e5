#include "module_host.h"

#include <algorithm>
#include <cstdio>

namespace emu {
namespace {
constexpr uint16_t TRAMPOLINE = 0x0000;  // CALL FAR module:0004, then HLT
constexpr uint16_t HOST_BP = 0x1BAD, HOST_SI = 0x5151, HOST_DI = 0xD1D1, HOST_DS = HOST_SEGMENT;

std::string hex4(uint32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}
}  // namespace

ModuleHost::ModuleHost(const MzImage& image, uint16_t paragraph) : image_(image) {
    const uint32_t bytes = image_.total_paragraphs() * 16;
    if (paragraph == 0) {
        uint32_t end = MODULE_AREA_END;
        paragraph = uint16_t((end - bytes) / 16);
    }
    paragraph_ = paragraph;
    const uint32_t base = paragraph_ * 16u;
    if (base < LOWEST_MODULE_ADDRESS || base + bytes > MODULE_AREA_END)
        throw std::runtime_error("module does not fit at paragraph " + hex4(paragraph_));

    // The host's own memory: its call trampoline (read-only to the module) and
    // the page of its stack that holds the argument words. The module's code
    // and the host's are mapped first.
    machine_.map_code(linear(HOST_SEGMENT, 0), HOST_HEAP_START, "host code", false);
    machine_.map_code(base, std::min(bytes, image_.code_bytes()), "module");
    machine_.map(linear(HOST_STACK_SEGMENT, HOST_STACK_TOP) - 1, 1, "host stack");
    machine_.map(base, bytes, "module");

    // The image, relocated for its paragraph; the allocation behind it is zero.
    std::vector<uint8_t> loaded = image_.image;
    for (const MzRelocation& r : image_.relocations) {
        const uint32_t at = r.image_offset();
        const uint16_t fixed = uint16_t((loaded[at] | loaded[at + 1] << 8) + paragraph_);
        loaded[at] = uint8_t(fixed);
        loaded[at + 1] = uint8_t(fixed >> 8);
    }
    machine_.write(base, loaded.data(), loaded.size());

    const uint8_t trampoline[] = {0x9A, 0x04, 0x00, uint8_t(paragraph_), uint8_t(paragraph_ >> 8), 0xF4};
    machine_.write(linear(HOST_SEGMENT, TRAMPOLINE), trampoline, sizeof trampoline);
}

// Freed buffer pages stay mapped until the next call, so a buffer put at once
// in the place of the last (an image row after the row before) costs no mapping
// again; the pages no live buffer reaches are unmapped before the module runs.
void ModuleHost::reset_buffers() { heap_next_ = HOST_HEAP_START; }

void ModuleHost::unmap_freed_buffers() {
    const uint32_t live_end = (heap_next_ + Machine::PAGE_BYTES - 1) & ~(Machine::PAGE_BYTES - 1);
    if (mapped_end_ > live_end) machine_.unmap(linear(HOST_SEGMENT, uint16_t(live_end)), mapped_end_ - live_end);
    mapped_end_ = std::min(mapped_end_, live_end);
}

HostBuffer ModuleHost::allocate(uint32_t size) {
    if (heap_next_ + size > 0x10000)  // the end of the host data segment
        throw std::runtime_error("host buffers exhausted");
    HostBuffer b{HOST_SEGMENT, uint16_t(heap_next_), size};
    machine_.map(b.linear(), size ? size : 1, "host buffer");
    // Zero to the end of its last page, as a page mapped afresh would be.
    const uint32_t end = (heap_next_ + (size ? size : 1) + Machine::PAGE_BYTES - 1) & ~(Machine::PAGE_BYTES - 1);
    std::vector<uint8_t> zero(end - heap_next_, 0);
    machine_.write(b.linear(), zero.data(), zero.size());
    mapped_end_ = std::max(mapped_end_, end);
    heap_next_ = (heap_next_ + size + 1) & ~1u;
    return b;
}

HostBuffer ModuleHost::put(const std::vector<uint8_t>& bytes) {
    HostBuffer b = allocate(uint32_t(bytes.size()));
    if (!bytes.empty()) machine_.write(b.linear(), bytes.data(), bytes.size());
    return b;
}

HostBuffer ModuleHost::put_string(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return put(bytes);
}

uint16_t ModuleHost::call(uint16_t number, const std::vector<uint16_t>& words) {
    unmap_freed_buffers();
    const std::string what = "slot " + std::to_string(number);
    // The argument words, first argument lowest, in one write.
    const uint16_t sp = uint16_t(HOST_STACK_TOP - 2 * words.size());
    argument_bytes_.clear();
    for (uint16_t w : words) {
        argument_bytes_.push_back(uint8_t(w));
        argument_bytes_.push_back(uint8_t(w >> 8));
    }
    Machine& m = machine_;
    if (!words.empty()) m.write(linear(HOST_STACK_SEGMENT, sp), argument_bytes_.data(), argument_bytes_.size());
    m.set_regs({{Reg::ss, HOST_STACK_SEGMENT},
                {Reg::esp, sp},
                {Reg::ebp, HOST_BP},
                {Reg::esi, HOST_SI},
                {Reg::edi, HOST_DI},
                {Reg::ds, HOST_DS},
                {Reg::es, HOST_DS},
                {Reg::ebx, 4u * number},
                {Reg::eax, 0xDEAD},
                {Reg::flags, 0x0002u | (entry_df_ ? 0x0400u : 0u)},  // set by default: the module must clear it
                {Reg::cs, HOST_SEGMENT},
                {Reg::ip, TRAMPOLINE}});

    entry_sp_ = uint16_t(sp - 4);
    if (call_observer_) call_observer_(call_observer_user_, number, false);
    // Above the host's stack top, on the page it maps for the arguments.
    const uint32_t idle = linear(HOST_STACK_SEGMENT, HOST_STACK_TOP) + 0x80;
    m.run_until_halt(linear(HOST_SEGMENT, TRAMPOLINE + 5), idle, budget_, what);
    if (call_observer_) call_observer_(call_observer_user_, number, true);

    uint32_t after[8];
    m.read_regs({Reg::ds, Reg::bp, Reg::si, Reg::di, Reg::ss, Reg::sp, Reg::flags, Reg::ax}, after);
    std::string broken;
    auto expect = [&](const char* name, uint32_t got, uint32_t want) {
        if (got != want) broken += std::string(" ") + name + "=" + hex4(got) + " (expected " + hex4(want) + ")";
    };
    expect("DS", after[0], data_segment());
    expect("BP", after[1], HOST_BP);
    expect("SI", after[2], HOST_SI);
    expect("DI", after[3], HOST_DI);
    expect("SS", after[4], HOST_STACK_SEGMENT);
    expect("SP", after[5], sp);
    if (!entry_df_) expect("DF", (after[6] >> 10) & 1, 0);
    if (!broken.empty()) throw EmulationFault(what + " broke the calling convention:" + broken);
    return uint16_t(after[7]);
}

}  // namespace emu
