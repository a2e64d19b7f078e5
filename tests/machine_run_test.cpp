// The emulated processor's run loop on small hand-assembled programs: where a
// run ends, what the block observer sees, and the runaway budget.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/machine.h"

namespace {
using emu::EmulationFault;
using emu::Machine;
using emu::Reg;

constexpr uint16_t CODE_SEGMENT = 0x0100;  // linear 0x1000
constexpr uint32_t CODE = 0x1000;
constexpr uint32_t IDLE = 0x3000;

// mov cx,N / dec cx / jnz back to the dec / hlt
std::vector<uint8_t> count_down(uint8_t n) { return {0xB9, n, 0x00, 0x49, 0x75, 0xFD, 0xF4}; }
constexpr uint32_t COUNT_DOWN_HALT = CODE + 6;

using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;

struct Rig {
    Machine m;
    Blocks blocks;
    Rig(const std::vector<uint8_t>& code) {
        m.map_code(CODE, 0x1000, "code");
        m.map(IDLE, 1, "idle");
        m.write(CODE, code.data(), code.size());
        m.observe_blocks(
            +[](void* self, uint32_t address, uint32_t size) { static_cast<Blocks*>(self)->push_back({address, size}); },
            &blocks);
    }
    void run(uint32_t halt, uint64_t budget = 1000) {
        blocks.clear();
        m.set_regs({{Reg::cs, CODE_SEGMENT}, {Reg::ip, 0}});
        m.run_until_halt(halt, IDLE, budget, "test");
    }
    std::string fault(uint32_t halt, uint64_t budget = 1000) {
        try {
            run(halt, budget);
        } catch (const EmulationFault& e) {
            return e.what();
        }
        return "no fault";
    }
};

TEST(MachineRun, ObserverSeesEveryBlockButTheFinalHalt) {
    Rig r(count_down(3));
    const Blocks expected = {{CODE, 6}, {CODE + 3, 3}, {CODE + 3, 3}};
    r.run(COUNT_DOWN_HALT);
    EXPECT_EQ(r.blocks, expected);
    r.run(COUNT_DOWN_HALT);  // translated once, the same blocks again
    EXPECT_EQ(r.blocks, expected);
    EXPECT_EQ(r.m.reg(Reg::cx), 0u);
}

TEST(MachineRun, CodeTheHostRewritesRunsAsWritten) {
    Rig r(count_down(3));
    r.run(COUNT_DOWN_HALT);
    const std::vector<uint8_t> five = count_down(5);
    r.m.write(CODE, five.data(), five.size());
    r.run(COUNT_DOWN_HALT);
    EXPECT_EQ(r.blocks.size(), 5u);
}

TEST(MachineRun, FaultsNameWhereTheRunEnded) {
    struct Case {
        std::vector<uint8_t> code;
        uint32_t halt;
        uint64_t budget;
        const char* what;
    };
    const Case cases[] = {
        // a HLT before the host's
        {{0x90, 0xF4, 0xF4}, CODE + 2, 1000, "test: stopped early at 0100:0002"},
        // jmp $
        {{0xEB, 0xFE}, CODE + 2, 50, "test: ran past its budget of 50 basic blocks, at 0100:0000"},
        // mov [0x5000],al with DS at 0: nothing is mapped there
        {{0xA2, 0x00, 0x50, 0xF4}, CODE + 3, 1000, "test: stray memory write of 1 bytes at 05000 from 0100:0000"},
    };
    for (const Case& c : cases) {
        Rig r(c.code);
        r.m.set_reg(Reg::ds, 0);
        EXPECT_EQ(r.fault(c.halt, c.budget).rfind(c.what, 0), 0u) << r.fault(c.halt, c.budget);
    }
}

TEST(MachineRun, UnmappingPartOfAMappingKeepsTheRest) {
    // mov al,[0000] / mov al,[1000] / hlt, with DS on three pages mapped at once
    Rig r({0xA0, 0x00, 0x00, 0xA0, 0x00, 0x10, 0xF4});
    constexpr uint32_t DATA = 0x20000;
    r.m.map(DATA, 0x3000, "data");
    r.m.write8(DATA, 0x5A);
    r.m.unmap(DATA + 0x1000, 0x2000);
    EXPECT_TRUE(r.m.is_mapped(DATA));
    EXPECT_FALSE(r.m.is_mapped(DATA + 0x1000));
    EXPECT_FALSE(r.m.is_mapped(DATA + 0x2FFF));
    r.m.set_reg(Reg::ds, DATA / 16);
    EXPECT_EQ(r.fault(CODE + 6).rfind("test: stray memory read of 1 bytes at 21000 from ", 0), 0u)
        << r.fault(CODE + 6);
    EXPECT_EQ(r.m.reg(Reg::ax) & 0xFF, 0x5Au);
}

}  // namespace
