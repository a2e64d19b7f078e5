// storebench: what one guest memory access costs in the emulated PC, in wall
// time, for the loop the modules' inner loops are made of. Unicorn 2.0.1 sends
// every guest store through its check for stores into translated code, so a
// store costs far more than a load; it costs more again in memory that shares
// Unicorn's page records with code. Prints the fastest of many runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/machine.h"

namespace {
using emu::Machine;
using emu::Reg;

constexpr uint16_t CODE_SEGMENT = 0x0100, DATA_SEGMENT = 0x2000;
constexpr uint32_t CODE = 0x1000, DATA = 0x20000, DATA_BYTES = 0x10000, IDLE = 0x3000;
constexpr int ITERATIONS = 0xFFFF, RUNS = 30;

// mov cx,FFFF / the access at DS:DI / inc di (step times) / dec cx / jnz back
// to the access / hlt
std::vector<uint8_t> loop_with(std::vector<uint8_t> access, int step) {
    std::vector<uint8_t> c = {0xB9, 0xFF, 0xFF};
    c.insert(c.end(), access.begin(), access.end());
    c.insert(c.end(), size_t(step), 0x47);
    c.push_back(0x49);
    c.push_back(0x75);
    c.push_back(uint8_t(3 - int(c.size() + 1)));
    c.push_back(0xF4);
    return c;
}

enum class Data { apart, beside_code };

double nanoseconds_per_iteration(const std::vector<uint8_t>& code, Data data) {
    Machine m;
    m.map_code(CODE, 0x1000, "code");
    if (data == Data::beside_code) m.map_code(DATA, DATA_BYTES, "data");
    else m.map(DATA, DATA_BYTES, "data");
    m.map(IDLE, 1, "idle");
    m.write(CODE, code.data(), code.size());
    double best = 1e30;
    for (int run = 0; run < RUNS; ++run) {
        m.set_regs({{Reg::cs, CODE_SEGMENT}, {Reg::ip, 0}, {Reg::ds, DATA_SEGMENT}, {Reg::edi, 0}});
        const auto start = std::chrono::steady_clock::now();
        m.run_until_halt(CODE + uint32_t(code.size()) - 1, IDLE, 1'000'000, "loop");
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best * 1e9 / ITERATIONS;
}
}  // namespace

int main() {
    const double bare = nanoseconds_per_iteration(loop_with({}, 1), Data::apart);
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        Data data;
    };
    const Case cases[] = {
        {"byte load", loop_with({0x8A, 0x05}, 1), Data::apart},        // mov al,[di]
        {"byte store", loop_with({0x88, 0x05}, 1), Data::apart},       // mov [di],al
        {"aligned word store", loop_with({0x89, 0x05}, 2), Data::apart},  // mov [di],ax
        {"byte store, data beside code", loop_with({0x88, 0x05}, 1), Data::beside_code},
    };
    std::printf("loop without an access: %.1f ns per iteration\n", bare);
    for (const Case& c : cases) {
        const double t = nanoseconds_per_iteration(c.code, c.data);
        std::printf("%s: %.1f ns per iteration, %.1f ns for the access\n", c.what, t, t - bare);
    }
    return 0;
}
