#include "machine.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>

namespace emu {
namespace {
constexpr uint32_t PAGE = 0x1000;

void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(e));
}

int uc_reg_id(Reg r) {
    switch (r) {
        case Reg::ax: return UC_X86_REG_AX;
        case Reg::bx: return UC_X86_REG_BX;
        case Reg::cx: return UC_X86_REG_CX;
        case Reg::dx: return UC_X86_REG_DX;
        case Reg::si: return UC_X86_REG_SI;
        case Reg::di: return UC_X86_REG_DI;
        case Reg::bp: return UC_X86_REG_BP;
        case Reg::sp: return UC_X86_REG_SP;
        case Reg::cs: return UC_X86_REG_CS;
        case Reg::ds: return UC_X86_REG_DS;
        case Reg::es: return UC_X86_REG_ES;
        case Reg::ss: return UC_X86_REG_SS;
        case Reg::fs: return UC_X86_REG_FS;
        case Reg::gs: return UC_X86_REG_GS;
        case Reg::ip: return UC_X86_REG_IP;
        case Reg::flags: return UC_X86_REG_EFLAGS;
        case Reg::eax: return UC_X86_REG_EAX;
        case Reg::ebx: return UC_X86_REG_EBX;
        case Reg::ecx: return UC_X86_REG_ECX;
        case Reg::edx: return UC_X86_REG_EDX;
        case Reg::esi: return UC_X86_REG_ESI;
        case Reg::edi: return UC_X86_REG_EDI;
        case Reg::ebp: return UC_X86_REG_EBP;
        case Reg::esp: return UC_X86_REG_ESP;
    }
    return UC_X86_REG_INVALID;
}

std::string hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// Counts executed basic blocks; the budget is checked here so a runaway loop
// stops without a per-instruction hook.
struct BlockCounter {
    uint64_t blocks = 0;
    uint64_t budget = 0;
    bool over = false;
    Machine::BlockObserver observer = nullptr;
    void* observer_user = nullptr;
};
}  // namespace
struct Machine::BlockCounterBox {
    BlockCounter c;
};
namespace {
BlockCounter* counter_of(void* p) { return &static_cast<Machine::BlockCounterBox*>(p)->c; }
void hook_block(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
    BlockCounter* c = counter_of(user);
    if (c->observer) c->observer(c->observer_user, uint32_t(address), size);
    if (++c->blocks > c->budget) {
        c->over = true;
        uc_emu_stop(uc);
    }
}
}  // namespace

Machine::Machine() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, (void*)&Machine::hook_interrupt, this, 1, 0), "hook intr");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ_UNMAPPED | UC_HOOK_MEM_WRITE_UNMAPPED | UC_HOOK_MEM_FETCH_UNMAPPED,
                      (void*)&Machine::hook_unmapped, this, 1, 0),
          "hook unmapped");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_WRITE_PROT, (void*)&Machine::hook_protected, this, 1, 0),
          "hook protected");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, (void*)&Machine::hook_in, this, 1, 0, UC_X86_INS_IN), "hook in");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN, (void*)&Machine::hook_out, this, 1, 0, UC_X86_INS_OUT), "hook out");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, (void*)&Machine::hook_invalid, this, 1, 0), "hook invalid");
    counter_ = new BlockCounterBox;
    check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, (void*)&hook_block, counter_, 1, 0), "hook block");
}

Machine::~Machine() {
    uc_close(uc_);
    delete counter_;
}

void Machine::map(uint32_t base, uint32_t size, const std::string& name, bool writable) {
    uint32_t start = base & ~(PAGE - 1);
    uint32_t end = (base + size + PAGE - 1) & ~(PAGE - 1);
    for (uint32_t page = start; page < end; page += PAGE) {
        if (is_mapped(page)) continue;
        check(uc_mem_map(uc_, page, PAGE, writable ? UC_PROT_ALL : UC_PROT_READ | UC_PROT_EXEC),
              ("map " + name).c_str());
        regions_.push_back({page, PAGE, name});
    }
}

void Machine::unmap(uint32_t base, uint32_t size) {
    uint32_t start = base & ~(PAGE - 1);
    uint32_t end = (base + size + PAGE - 1) & ~(PAGE - 1);
    for (auto it = regions_.begin(); it != regions_.end();) {
        if (it->base >= start && it->base < end) {
            check(uc_mem_unmap(uc_, it->base, it->size), "unmap");
            it = regions_.erase(it);
        } else {
            ++it;
        }
    }
}

void Machine::observe_blocks(BlockObserver observer, void* user) {
    counter_->c.observer = observer;
    counter_->c.observer_user = user;
}

bool Machine::is_mapped(uint32_t address) const {
    for (const Region& r : regions_)
        if (address >= r.base && address < r.base + r.size) return true;
    return false;
}

void Machine::write(uint32_t address, const void* data, size_t size) {
    check(uc_mem_write(uc_, address, data, size), ("write at " + hex(address, 5)).c_str());
}
void Machine::read(uint32_t address, void* data, size_t size) const {
    check(uc_mem_read(uc_, address, data, size), ("read at " + hex(address, 5)).c_str());
}
std::vector<uint8_t> Machine::read(uint32_t address, size_t size) const {
    std::vector<uint8_t> v(size);
    if (size) read(address, v.data(), size);
    return v;
}
void Machine::write16(uint32_t a, uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    write(a, b, 2);
}
uint8_t Machine::read8(uint32_t a) const {
    uint8_t v;
    read(a, &v, 1);
    return v;
}
uint16_t Machine::read16(uint32_t a) const {
    uint8_t b[2];
    read(a, b, 2);
    return b[0] | b[1] << 8;
}
std::string Machine::read_string(uint32_t address, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
        char c = char(read8(address + uint32_t(i)));
        if (c == 0) return s;
        s += c;
    }
    return s;
}

uint32_t Machine::reg(Reg r) const {
    uint32_t v = 0;
    uc_reg_read(uc_, uc_reg_id(r), &v);
    switch (r) {
        case Reg::eax: case Reg::ebx: case Reg::ecx: case Reg::edx: case Reg::esi:
        case Reg::edi: case Reg::ebp: case Reg::esp: case Reg::flags: return v;
        default: return v & 0xFFFF;
    }
}
void Machine::set_reg(Reg r, uint32_t value) { check(uc_reg_write(uc_, uc_reg_id(r), &value), "reg write"); }
void Machine::set_carry(bool on) { set_reg(Reg::flags, on ? reg(Reg::flags) | 1u : reg(Reg::flags) & ~1u); }
void Machine::set_zero_flag(bool on) {
    set_reg(Reg::flags, on ? reg(Reg::flags) | 0x40u : reg(Reg::flags) & ~0x40u);
}

std::string Machine::where() const { return hex(reg(Reg::cs), 4) + ":" + hex(reg(Reg::ip), 4); }

void Machine::stop_with(const std::string& message) {
    if (pending_fault_.empty()) pending_fault_ = message;
    uc_emu_stop(uc_);
}

void Machine::fault(const std::string& message) {
    stop_with(message);
    throw EmulationFault(message);
}

void Machine::hook_interrupt(uc_struct*, uint32_t number, void* self) {
    Machine* m = static_cast<Machine*>(self);
    auto it = m->interrupts_.find(uint8_t(number));
    if (it == m->interrupts_.end()) {
        m->stop_with("unexpected INT " + hex(number, 2) + "h before " + m->where() + " (AX=" +
                     hex(m->reg(Reg::ax), 4) + ")");
        return;
    }
    ++m->interrupts_served_[uint8_t(number)];
    try {
        it->second(*m);
    } catch (const std::exception& e) {
        m->stop_with(e.what());
    }
}

bool Machine::hook_unmapped(uc_struct*, int type, uint64_t address, int size, int64_t, void* self) {
    Machine* m = static_cast<Machine*>(self);
    const char* kind = type == UC_MEM_WRITE_UNMAPPED ? "write" : type == UC_MEM_FETCH_UNMAPPED ? "fetch" : "read";
    m->stop_with(std::string("stray memory ") + kind + " of " + std::to_string(size) + " bytes at " +
                 hex(uint32_t(address), 5) + " from " + m->where());
    return false;
}

bool Machine::hook_protected(uc_struct*, int, uint64_t address, int size, int64_t, void* self) {
    Machine* m = static_cast<Machine*>(self);
    m->stop_with("stray memory write of " + std::to_string(size) + " bytes to read-only memory at " +
                 hex(uint32_t(address), 5) + " from " + m->where());
    return false;
}

uint32_t Machine::hook_in(uc_struct*, uint32_t port, int size, void* self) {
    Machine* m = static_cast<Machine*>(self);
    auto it = m->port_in_.find(uint16_t(port));
    if (size != 1 || it == m->port_in_.end()) {
        m->stop_with("unexpected IN from port " + hex(port, 4) + " at " + m->where());
        return 0xFF;
    }
    try {
        return it->second(uint16_t(port));
    } catch (const std::exception& e) {
        m->stop_with(e.what());
        return 0xFF;
    }
}

void Machine::hook_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
    Machine* m = static_cast<Machine*>(self);
    auto it = m->port_out_.find(uint16_t(port));
    if (size != 1 || it == m->port_out_.end()) {
        m->stop_with("unexpected OUT to port " + hex(port, 4) + " at " + m->where());
        return;
    }
    ++m->port_writes_[uint16_t(port)];
    try {
        it->second(uint16_t(port), uint8_t(value));
    } catch (const std::exception& e) {
        m->stop_with(e.what());
    }
}

bool Machine::hook_invalid(uc_struct*, void* self) {
    Machine* m = static_cast<Machine*>(self);
    m->stop_with("undefined instruction at " + m->where());
    return false;
}

void Machine::map_device(uint32_t base, uint32_t size, const std::string& name, DeviceRead read) {
    devices_.push_back(std::make_unique<DeviceMemory>(DeviceMemory{this, base, name, std::move(read)}));
    auto on_read = +[](uc_engine*, uint64_t offset, unsigned size, void* user) -> uint64_t {
        DeviceMemory* d = static_cast<DeviceMemory*>(user);
        try {
            return d->read(d->base + uint32_t(offset), size);
        } catch (const std::exception& e) {
            d->machine->stop_with(e.what());
            return 0;
        }
    };
    auto on_write = +[](uc_engine*, uint64_t offset, unsigned size, uint64_t, void* user) {
        DeviceMemory* d = static_cast<DeviceMemory*>(user);
        d->machine->stop_with("stray memory write of " + std::to_string(size) + " bytes to " + d->name + " at " +
                              hex(d->base + uint32_t(offset), 5) + " from " + d->machine->where());
    };
    const uint32_t pages = (size + PAGE - 1) & ~(PAGE - 1);
    check(uc_mmio_map(uc_, base, pages, on_read, devices_.back().get(), on_write, devices_.back().get()),
          ("map " + name).c_str());
    regions_.push_back({base, pages, name});
}

void Machine::run_until(uint32_t stop, uint64_t budget, const std::string& what) {
    pending_fault_.clear();
    counter_->c.blocks = 0;
    counter_->c.budget = budget;
    counter_->c.over = false;
    const uint32_t start = linear(uint16_t(reg(Reg::cs)), uint16_t(reg(Reg::ip)));
    uc_err e = uc_emu_start(uc_, start, stop, 0, 0);
    std::string message = pending_fault_;
    if (message.empty() && counter_->c.over)
        message = "ran past its budget of " + std::to_string(budget) + " basic blocks, at " + where();
    if (message.empty() && e != UC_ERR_OK) message = std::string(uc_strerror(e)) + " at " + where();
    if (message.empty() && linear(uint16_t(reg(Reg::cs)), uint16_t(reg(Reg::ip))) != stop)
        message = "stopped early at " + where();
    if (!message.empty())
        throw EmulationFault(what + ": " + message + " after " + std::to_string(counter_->c.blocks) +
                             " basic blocks");
}

}  // namespace emu
