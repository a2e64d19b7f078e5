// The emulated PC's processor and memory: real mode on Unicorn, with only the
// memory that the module may touch mapped, so any stray access stops the run.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct uc_struct;

namespace emu {

// A run of the module stopped on something it must never do.
struct EmulationFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Reg { ax, bx, cx, dx, si, di, bp, sp, cs, ds, es, ss, fs, gs, ip, flags, eax, ebx, ecx, edx, esi, edi, ebp, esp };

inline uint32_t linear(uint16_t segment, uint16_t offset) { return segment * 16u + offset; }

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    static constexpr uint32_t PAGE_BYTES = 0x1000;  // mappings are whole pages
    // Maps [base, base + size) rounded out to whole 4 KB pages, zero-filled;
    // pages already mapped stay as they are. Memory that holds code is mapped
    // with map_code before any other: guest stores to the rest then cost less.
    void map(uint32_t base, uint32_t size, const std::string& name, bool writable = true);
    void map_code(uint32_t base, uint32_t size, const std::string& name, bool writable = true);
    void unmap(uint32_t base, uint32_t size);
    bool is_mapped(uint32_t address) const;

    void write(uint32_t address, const void* data, size_t size);
    void read(uint32_t address, void* data, size_t size) const;
    std::vector<uint8_t> read(uint32_t address, size_t size) const;
    void write8(uint32_t a, uint8_t v) { write(a, &v, 1); }
    void write16(uint32_t a, uint16_t v);
    uint8_t read8(uint32_t a) const;
    uint16_t read16(uint32_t a) const;
    // A zero-terminated text (at most max bytes).
    std::string read_string(uint32_t address, size_t max = 65535) const;

    uint32_t reg(Reg r) const;
    void set_reg(Reg r, uint32_t value);
    // Several registers in one pass through Unicorn, in the order given.
    struct RegValue {
        Reg reg;
        uint32_t value;
    };
    void set_regs(std::initializer_list<RegValue> values);
    void read_regs(std::initializer_list<Reg> which, uint32_t* out) const;
    bool carry() const { return reg(Reg::flags) & 1; }
    void set_carry(bool on);
    void set_zero_flag(bool on);

    using InterruptHandler = std::function<void(Machine&)>;
    void on_interrupt(uint8_t number, InterruptHandler handler) { interrupts_[number] = std::move(handler); }
    using PortIn = std::function<uint8_t(uint16_t port)>;
    using PortOut = std::function<void(uint16_t port, uint8_t value)>;
    void on_port_in(uint16_t port, PortIn handler) { port_in_[port] = std::move(handler); }
    void on_port_out(uint16_t port, PortOut handler) { port_out_[port] = std::move(handler); }
    // How often each device port was written and each interrupt served, so far.
    const std::map<uint16_t, uint64_t>& port_writes() const { return port_writes_; }
    const std::map<uint8_t, uint64_t>& interrupts_served() const { return interrupts_served_; }
    // Memory whose every read the handler answers (size bytes at address, little
    // endian); a write stops the run. Whole 4 KB pages.
    using DeviceRead = std::function<uint32_t(uint32_t address, unsigned size)>;
    void map_device(uint32_t base, uint32_t size, const std::string& name, DeviceRead read);

    // Runs from CS:IP until the processor halts on the HLT at `halt` (a linear
    // address) or `budget` basic blocks have run. Throws EmulationFault, naming
    // `what`, on a stray access, an undefined instruction, an unknown interrupt
    // or port, a halt anywhere else, or a run over budget. The block of that
    // HLT is neither counted nor shown to the block observer. `idle` is mapped
    // memory, apart from any code, where the processor never goes.
    void run_until_halt(uint32_t halt, uint32_t idle, uint64_t budget, const std::string& what);

    // Called at every basic block the processor enters, with its linear address
    // and size in bytes (benchmarks count instructions with it); nullptr for none.
    using BlockObserver = void (*)(void* user, uint32_t address, uint32_t size);
    void observe_blocks(BlockObserver observer, void* user);

    // Stops the current run with a fault from inside a handler.
    [[noreturn]] void fault(const std::string& message);

    struct BlockCounterBox;

private:
    static void hook_interrupt(uc_struct* uc, uint32_t number, void* self);
    static bool hook_unmapped(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
    static bool hook_protected(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
    static uint32_t hook_in(uc_struct* uc, uint32_t port, int size, void* self);
    static void hook_out(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
    static bool hook_invalid(uc_struct* uc, void* self);
    struct DeviceMemory {
        Machine* machine;
        uint32_t base, size;
        std::string name;
        DeviceRead read;
    };
    std::vector<std::unique_ptr<DeviceMemory>> devices_;
    void stop_with(const std::string& message);
    std::string where() const;

    uc_struct* uc_ = nullptr;
    enum class PageKind : uint8_t { none, memory, device };
    std::vector<PageKind> pages_;  // by 4 KB page of the address space
    void unmap_device(uint32_t address);
    void map_pages(uint32_t base, uint32_t size, const std::string& name, bool writable);
    void drop_translations(uint32_t address, size_t size);
    bool data_apart_ = false;
    std::map<uint8_t, InterruptHandler> interrupts_;
    std::map<uint16_t, PortIn> port_in_;
    std::map<uint16_t, PortOut> port_out_;
    std::map<uint16_t, uint64_t> port_writes_;
    std::map<uint8_t, uint64_t> interrupts_served_;
    std::string pending_fault_;
    BlockCounterBox* counter_ = nullptr;
};

}  // namespace emu
