/*
 * Keeps a running count of executed instructions by registering observe as the machine's block
 * callback. Each block entry looks up a cached Block, which decode fills through the disassembler
 * the first time that address and size appear, then adds its count both to the block and to the
 * total. The callback has to be removed before the object goes, because the machine holds a raw
 * pointer to it.
 */
#include "tools/bench/instruction_counter.h"

#include <capstone/capstone.h>

#include <stdexcept>

namespace bench {

InstructionCounter::InstructionCounter(emu::Machine& machine) : machine_(machine) {
    csh handle;
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &handle) != CS_ERR_OK) throw std::runtime_error("capstone: no x86 decoder");
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    capstone_ = handle;
    machine_.observe_blocks(&InstructionCounter::observe, this);
}

InstructionCounter::~InstructionCounter() {
    machine_.observe_blocks(nullptr, nullptr);
    csh handle = capstone_;
    cs_close(&handle);
}

void InstructionCounter::reset() {
    instructions_ = 0;
    // Only the run counts go back to 0; the decoded blocks stay, so later entries need no new
    // disassembly.
    for (auto& [key, block] : blocks_) block.run = 0;
}

std::vector<std::pair<uint32_t, uint64_t>> InstructionCounter::by_block() const {
    std::vector<std::pair<uint32_t, uint64_t>> v;
    for (const auto& [key, block] : blocks_)
        if (block.run) v.push_back({uint32_t(key >> 16), block.run});
    return v;
}

InstructionCounter::Block InstructionCounter::decode(uint32_t address, uint32_t size) {
    Block b;
    std::vector<uint8_t> code = machine_.read(address, size);
    cs_insn* insn = nullptr;
    const size_t n = cs_disasm(capstone_, code.data(), code.size(), address, 0, &insn);
    b.instructions = uint32_t(n);
    if (n == 1) {
        const cs_x86& x = insn[0].detail->x86;
        b.repeat_only = x.prefix[0] == X86_PREFIX_REP || x.prefix[0] == X86_PREFIX_REPNE;
        b.address_32 = x.addr_size == 4;
    }
    if (insn) cs_free(insn, n);
    return b;
}

void InstructionCounter::observe(void* self, uint32_t address, uint32_t size) {
    auto* c = static_cast<InstructionCounter*>(self);
    // The size fills the low 16 bits and has to fit them, so that by_block gets the address back
    // with a shift: address 0x1000 and size 5 give 0x10000005.
    const uint64_t key = uint64_t(address) << 16 | size;
    auto it = c->blocks_.find(key);
    if (it == c->blocks_.end()) it = c->blocks_.emplace(key, c->decode(address, size)).first;
    Block& b = it->second;
    uint32_t n = b.instructions;
    if (b.repeat_only) {
        const uint32_t count = c->machine_.reg(emu::Reg::ecx);
        // With 16-bit addressing only CX counts: ECX = 0x10000 leaves CX at 0, so this entry adds
        // nothing.
        if ((b.address_32 ? count : count & 0xFFFF) == 0) n = 0;
    }
    b.run += n;
    c->instructions_ += n;
}

}  // namespace bench
