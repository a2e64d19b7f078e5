/*
 * Drives a 16-bit x86 processor through Unicorn and turns whatever the guest may not do into one
 * readable failure. The host maps memory, writes code and registers, then starts a run; hooks pass
 * interrupts, port accesses and device reads to registered handlers. Hooks and handlers cannot
 * throw through Unicorn, so they leave a message in pending_fault_ and stop the engine, and
 * run_until_halt throws it once Unicorn has returned. The page table pages_ mirrors what is
 * mapped, and mapping, unmapping and the dropping of stale translations depend on it being exact.
 * Code has to be mapped before the first call to map, which fixes where data pages land in
 * Unicorn's numbering.
 */
#include "machine.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {
namespace {
constexpr uint32_t PAGE = Machine::PAGE_BYTES;

// Turns a Unicorn status into an exception, so it belongs in code the host calls directly or in a
// handler whose hook catches exceptions.
void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(e));
}

// Every enumerator has a case, so the invalid id is reached only by a value outside the enum. A
// new Reg needs a line here, and one in reg_width if it is wider than 16 bits.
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

// The digits argument is a minimum width: 0x2A with 5 gives 0002A, while 0x1234 with 2 still gives
// 1234. A 32-bit value needs at most 8 digits, so the buffer holds any width up to 15.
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
    uint64_t halt = 0;
    // Tells a budget stop apart from other stops, since uc_emu_stop by itself lets uc_emu_start
    // return without an error.
    bool over = false;
    Machine::BlockObserver observer = nullptr;
    void* observer_user = nullptr;
};
}  // namespace
// Wraps the counter in a type the header can declare, because BlockCounter itself is local to this
// source file.
struct Machine::BlockCounterBox {
    BlockCounter c;
};
namespace {
BlockCounter* counter_of(void* p) { return &static_cast<Machine::BlockCounterBox*>(p)->c; }
// The block at the halt address returns before it is observed or counted. With a budget of 3, the
// fourth block trips the limit, so the count reported after an overrun is the budget plus one.
void hook_block(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
    BlockCounter* c = counter_of(user);
    if (address == c->halt) return;
    if (c->observer) c->observer(c->observer_user, uint32_t(address), size);
    if (++c->blocks > c->budget) {
        c->over = true;
        uc_emu_stop(uc);
    }
}
}  // namespace

// The hooks keep raw pointers to this object and to counter_, so neither may move while the engine
// is open. The range 1 to 0, with its start above its end, makes Unicorn apply a hook to all
// addresses. One handle variable serves them all because no hook is removed singly.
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

// The engine closes first because its block hook points at counter_. The device records are
// members, so they too outlive it.
Machine::~Machine() {
    uc_close(uc_);
    delete counter_;
}

// Unicorn looks up the region of every guest store (and of every load that
// misses its TLB) by a search over its regions, so pages mapped in one call
// become one region where they can: a run of pages not mapped yet is one
// region.
void Machine::map_pages(uint32_t base, uint32_t size, const std::string& name, bool writable) {
    // Rounds outward to whole pages: base 0x21800 with size 0x1000 gives first 0x21 and end 0x23,
    // so pages 0x21 and 0x22 are mapped.
    const uint32_t first = base / PAGE, end = (base + size + PAGE - 1) / PAGE;
    if (end > pages_.size()) pages_.resize(end, PageKind::none);
    for (uint32_t p = first; p < end;) {
        // A page already mapped keeps its contents and its protection, and the writable argument
        // has no effect on it. ModuleHost relies on this when it maps the module's code and then
        // its whole allocation over the same base.
        if (pages_[p] != PageKind::none) {
            ++p;
            continue;
        }
        uint32_t q = p;
        while (q < end && pages_[q] == PageKind::none) ++q;
        check(uc_mem_map(uc_, p * PAGE, (q - p) * PAGE, writable ? UC_PROT_ALL : UC_PROT_READ | UC_PROT_EXEC),
              ("map " + name).c_str());
        std::fill(pages_.begin() + p, pages_.begin() + q, PageKind::memory);
        p = q;
    }
}

// Leaves the gap unplaced, so code mapped here before the first map call stays on the near side of
// it.
void Machine::map_code(uint32_t base, uint32_t size, const std::string& name, bool writable) {
    map_pages(base, size, name, writable);
}

// Unicorn 2.0.1 sends every guest store through its check for stores into
// translated code. That check is short only where Unicorn keeps no page
// records, and it keeps them in groups of 1024 pages of its own RAM numbering,
// which follows the order of mapping: after the code, a never-used block of
// that size (at an address real-mode code cannot form) puts the data pages
// mapped later in groups holding no code.
void Machine::map(uint32_t base, uint32_t size, const std::string& name, bool writable) {
    // Placed once, on the first data mapping. The gap is not entered in pages_, so is_mapped and
    // unmap take no account of it. The highest real-mode address is 0xFFFF0 + 0xFFFF = 0x10FFEF,
    // far below it.
    if (!data_apart_) {
        constexpr uint64_t UNREACHABLE = 0x1000000000ull, GROUP_BYTES = 1024 * PAGE;
        check(uc_mem_map(uc_, UNREACHABLE, GROUP_BYTES, UC_PROT_NONE), "map the gap after the code");
        data_apart_ = true;
    }
    map_pages(base, size, name, writable);
}

// Unicorn splits a region that is unmapped in part; device memory goes as the
// whole it was mapped as.
void Machine::unmap(uint32_t base, uint32_t size) {
    const uint32_t first = base / PAGE;
    // Clipped to the table, so a range reaching past everything mapped so far is accepted and its
    // tail ignored.
    const uint32_t end = std::min<uint32_t>((base + size + PAGE - 1) / PAGE, uint32_t(pages_.size()));
    for (uint32_t p = first; p < end;) {
        if (pages_[p] != PageKind::memory) {
            // This clears every page of the device, including those outside the requested range;
            // the loop then meets its remaining pages as none and steps over them.
            if (pages_[p] == PageKind::device) unmap_device(p * PAGE);
            ++p;
            continue;
        }
        uint32_t q = p;
        while (q < end && pages_[q] == PageKind::memory) ++q;
        check(uc_mem_unmap(uc_, p * PAGE, (q - p) * PAGE), "unmap");
        std::fill(pages_.begin() + p, pages_.begin() + q, PageKind::none);
        p = q;
    }
}

void Machine::unmap_device(uint32_t address) {
    for (const auto& device : devices_) {
        DeviceMemory& d = *device;
        // A device already unmapped has size 0 and so matches no address, which lets a later
        // device at the same base be found.
        if (address < d.base || address >= d.base + d.size) continue;
        check(uc_mem_unmap(uc_, d.base, d.size), "unmap");
        std::fill(pages_.begin() + d.base / PAGE, pages_.begin() + (d.base + d.size) / PAGE, PageKind::none);
        d.size = 0;  // kept: Unicorn may still hold its address until the next run
        return;
    }
}

void Machine::observe_blocks(BlockObserver observer, void* user) {
    counter_->c.observer = observer;
    counter_->c.observer_user = user;
}

// Device pages count as mapped, and an address beyond the table counts as unmapped.
bool Machine::is_mapped(uint32_t address) const {
    const uint32_t p = address / PAGE;
    return p < pages_.size() && pages_[p] != PageKind::none;
}

// The message is built only on failure: these run several times a slot call.
void Machine::write(uint32_t address, const void* data, size_t size) {
    if (uc_err e = uc_mem_write(uc_, address, data, size); e != UC_ERR_OK) check(e, ("write at " + hex(address, 5)).c_str());
    drop_translations(address, size);
}

// Unicorn 2.0.1's uc_mem_write leaves the blocks translated from what it
// overwrites, so code the host rewrote would run as it was. Unicorn drops them
// within one region at a time: page by page.
void Machine::drop_translations(uint32_t address, size_t size) {
    // Works in 64 bits so the end cannot wrap. A write of 0x20 bytes at 0x21FF0 becomes two
    // pieces, 0x21FF0 to 0x22000 and 0x22000 to 0x22010; a write of no bytes does nothing.
    for (uint64_t at = address, end = uint64_t(address) + size; at < end;) {
        const uint64_t page_end = std::min<uint64_t>((at / PAGE + 1) * PAGE, end);
        if (at / PAGE < pages_.size() && pages_[at / PAGE] == PageKind::memory) uc_ctl_remove_cache(uc_, at, page_end);
        at = page_end;
    }
}
void Machine::read(uint32_t address, void* data, size_t size) const {
    if (uc_err e = uc_mem_read(uc_, address, data, size); e != UC_ERR_OK) check(e, ("read at " + hex(address, 5)).c_str());
}
std::vector<uint8_t> Machine::read(uint32_t address, size_t size) const {
    std::vector<uint8_t> v(size);
    // An empty read returns an empty vector without asking Unicorn, so its address is not tested.
    if (size) read(address, v.data(), size);
    return v;
}
// Stores the low byte first whatever the host's own byte order: 0x1234 becomes 34 12. read16 is
// the inverse.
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
// Reads byte by byte so that nothing behind the terminator is touched, and a text ending right
// before an unmapped page still reads. If max bytes pass without a zero, they are returned with no
// error. The address is linear and does not wrap at the end of a segment.
std::string Machine::read_string(uint32_t address, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
        char c = char(read8(address + uint32_t(i)));
        if (c == 0) return s;
        s += c;
    }
    return s;
}

namespace {
// Cuts 16-bit registers to their low word and leaves the 32-bit ones and the flags whole.
uint32_t reg_width(Reg r, uint32_t v) {
    switch (r) {
        case Reg::eax: case Reg::ebx: case Reg::ecx: case Reg::edx: case Reg::esi:
        case Reg::edi: case Reg::ebp: case Reg::esp: case Reg::flags: return v;
        default: return v & 0xFFFF;
    }
}
}  // namespace

uint32_t Machine::reg(Reg r) const {
    // Zeroed first, since a 16-bit register may fill only part of the variable.
    uint32_t v = 0;
    uc_reg_read(uc_, uc_reg_id(r), &v);
    return reg_width(r, v);
}
void Machine::set_reg(Reg r, uint32_t value) { check(uc_reg_write(uc_, uc_reg_id(r), &value), "reg write"); }

// Unicorn takes an array of pointers to values, so each value is copied to a slot that stays put
// until the batch call. A 33rd register throws before any has been written.
void Machine::set_regs(std::initializer_list<RegValue> values) {
    int ids[32];
    void* pointers[32];
    uint32_t copies[32];
    int n = 0;
    for (const RegValue& v : values) {
        if (n == 32) throw std::logic_error("set_regs: too many registers");
        ids[n] = uc_reg_id(v.reg);
        copies[n] = v.value;
        pointers[n] = &copies[n];
        ++n;
    }
    check(uc_reg_write_batch(uc_, ids, pointers, n), "reg write");
}

// The caller's array needs one element per register, filled in the order of the list; ModuleHost
// picks its results out by that index. Elements are zeroed before the read and cut to register
// width after it.
void Machine::read_regs(std::initializer_list<Reg> which, uint32_t* out) const {
    int ids[32];
    void* pointers[32];
    int n = 0;
    for (Reg r : which) {
        if (n == 32) throw std::logic_error("read_regs: too many registers");
        ids[n] = uc_reg_id(r);
        out[n] = 0;
        pointers[n] = &out[n];
        ++n;
    }
    uc_reg_read_batch(uc_, ids, pointers, n);
    n = 0;
    for (Reg r : which) out[n] = reg_width(r, out[n]), ++n;
}
// Carry is bit 0 and zero is bit 6 (0x40) of the flags. Both setters change the live register and
// keep the other bits, not a copy of the flags on the guest's stack.
void Machine::set_carry(bool on) { set_reg(Reg::flags, on ? reg(Reg::flags) | 1u : reg(Reg::flags) & ~1u); }
void Machine::set_zero_flag(bool on) {
    set_reg(Reg::flags, on ? reg(Reg::flags) | 0x40u : reg(Reg::flags) & ~0x40u);
}

std::string Machine::where() const { return hex(reg(Reg::cs), 4) + ":" + hex(reg(Reg::ip), 4); }

// The first message wins, because it names the cause. When fault throws, the hook that catches the
// exception calls this again, and the second call must not replace what is recorded.
void Machine::stop_with(const std::string& message) {
    if (pending_fault_.empty()) pending_fault_ = message;
    uc_emu_stop(uc_);
}

// The throw unwinds the handler; the hook that called it catches the exception, so it does not
// cross Unicorn's C frames.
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
    // Counted before the handler runs, so a call whose handler throws is included, while an
    // interrupt with no handler is not.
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
    // False tells Unicorn that the access was not repaired, so it is not tried again and the run
    // ends.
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
    // Handlers deal in single bytes, so a word-wide IN stops the run even on a port that has one.
    // The 0xFF returned on failure just fills the hook's result while the run stops.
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
    // Counts byte writes to ports with a handler, including those whose handler then throws;
    // refused writes are left out.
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
    // The size is rounded up, so 0x1800 becomes 0x2000, but the base is not rounded: it has to lie
    // on a page boundary, as Unicorn requires.
    const uint32_t pages = (size + PAGE - 1) & ~(PAGE - 1);
    // Held by unique_ptr because Unicorn keeps the record's address, which must survive growth of
    // the vector.
    devices_.push_back(std::make_unique<DeviceMemory>(DeviceMemory{this, base, pages, name, std::move(read)}));
    // The leading plus turns the lambda into the plain function pointer a C interface takes.
    // Unicorn passes an offset into the region; the handler gets a linear address, so offset 0x10
    // in a device at 0xA0000 arrives as 0xA0010.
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
    check(uc_mmio_map(uc_, base, pages, on_read, devices_.back().get(), on_write, devices_.back().get()),
          ("map " + name).c_str());
    if ((base + pages) / PAGE > pages_.size()) pages_.resize((base + pages) / PAGE, PageKind::none);
    // Marked as device so that unmap removes the region whole and drop_translations passes over
    // it.
    std::fill(pages_.begin() + base / PAGE, pages_.begin() + (base + pages) / PAGE, PageKind::device);
}

// Unicorn drops the translated blocks around its exit address at the end of
// every run; with the exit right after the host's call into the module, every
// call translated that call and the exit again. So the run ends on the host's
// HLT, and the exit Unicorn requires goes where no code is, which also keeps
// the dropping short.
void Machine::run_until_halt(uint32_t halt, uint32_t idle, uint64_t budget, const std::string& what) {
    // Clears what the last run left, or its message would be reported again. The block observer is
    // kept from run to run.
    pending_fault_.clear();
    counter_->c.blocks = 0;
    counter_->c.budget = budget;
    counter_->c.halt = halt;
    counter_->c.over = false;
    const uint32_t start = linear(uint16_t(reg(Reg::cs)), uint16_t(reg(Reg::ip)));
    // The two zeros set no time limit and no instruction limit, so the block budget is what ends a
    // loop that does not halt.
    uc_err e = uc_emu_start(uc_, start, idle + 1, 0, 0);
    std::string message = pending_fault_;
    // The causes are tried from the most exact to the vaguest: a hook's message, the budget,
    // Unicorn's own error, then a halt in the wrong place. A stray access also yields a Unicorn
    // error, which would say less than the hook did.
    if (message.empty() && counter_->c.over)
        message = "ran past its budget of " + std::to_string(budget) + " basic blocks, at " + where();
    if (message.empty() && e != UC_ERR_OK) message = std::string(uc_strerror(e)) + " at " + where();
    // A HLT anywhere ends the run without an error, so the position has to be checked. HLT is one
    // byte and leaves IP behind it: with the host's HLT at 0100:0005, linear 0x1005, a good run
    // ends at 0x1006.
    if (message.empty() && linear(uint16_t(reg(Reg::cs)), uint16_t(reg(Reg::ip))) != halt + 1)
        message = "stopped early at " + where();
    if (!message.empty())
        throw EmulationFault(what + ": " + message + " after " + std::to_string(counter_->c.blocks) +
                             " basic blocks");
}

}  // namespace emu
