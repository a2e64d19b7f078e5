// Counts the instructions the emulated processor runs, exactly: every basic block
// is decoded once when first entered and its instruction count added at every
// entry. A string instruction with a repeat prefix ends its block and enters it
// again for each further iteration, so every iteration counts as one
// instruction; the last entry, which finds the count register at 0 and only
// leaves, is not counted.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "emulator/machine.h"

namespace bench {

class InstructionCounter {
public:
    explicit InstructionCounter(emu::Machine& machine);
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    uint64_t instructions() const { return instructions_; }
    void reset();

    // Instructions run per block start address since the last reset.
    std::vector<std::pair<uint32_t, uint64_t>> by_block() const;

private:
    struct Block {
        uint32_t instructions = 0;
        bool repeat_only = false;   // one repeated string instruction
        bool address_32 = false;    // its count register is ECX
        uint64_t run = 0;
    };
    static void observe(void* self, uint32_t address, uint32_t size);
    Block decode(uint32_t address, uint32_t size);

    emu::Machine& machine_;
    size_t capstone_ = 0;
    std::unordered_map<uint64_t, Block> blocks_;
    uint64_t instructions_ = 0;
};

}  // namespace bench
