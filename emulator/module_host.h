// The stand-in for the host graphics program: loads a module image at a paragraph,
// relocates it, calls its slots as the host does and checks the calling contract
// after every call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/driver_interface.h"
#include "machine.h"
#include "mz_image.h"

namespace emu {

// Memory the host owns: its code and data segment, and its stack segment.
inline constexpr uint16_t HOST_SEGMENT = 0x0100;
inline constexpr uint16_t HOST_STACK_SEGMENT = 0x1100;
inline constexpr uint16_t HOST_STACK_TOP = 0xFF00;
inline constexpr uint16_t HOST_HEAP_START = 0x1000;  // host buffers, in pages after the trampoline's
inline constexpr uint32_t LOWEST_MODULE_ADDRESS = 0x21000;
inline constexpr uint32_t MODULE_AREA_END = 0xA0000;

// A far pointer into the host's data segment.
struct HostBuffer {
    uint16_t segment = HOST_SEGMENT, offset = 0;
    uint32_t size = 0;
    uint32_t linear() const { return emu::linear(segment, offset); }
};

class ModuleHost {
public:
    // Loads at `paragraph`, or (0) at the highest paragraph whose allocation ends
    // on a page boundary, so that running past the module's memory faults.
    explicit ModuleHost(const MzImage& image, uint16_t paragraph = 0);
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    Machine& machine() { return machine_; }
    const MzImage& image() const { return image_; }
    uint16_t load_paragraph() const { return paragraph_; }
    uint16_t data_segment() const { return uint16_t(paragraph_ + image_.data_paragraph()); }
    // Whether the slot's entry in the live slot table (which a module may rewrite)
    // is the module's default routine.
    bool slot_is_default_routine(int slot) {
        auto entry = [&](int s) {
            const uint32_t at = linear(data_segment(), 0) + image_.slot_entry_offset(s);
            return uint32_t(machine_.read16(at)) | uint32_t(machine_.read16(at + 2)) << 16;
        };
        return entry(slot) == entry(MzImage::DEFAULT_ROUTINE_SLOT);
    }

    // Calls slot `number` with the argument words (first argument first) and
    // returns AX. Throws EmulationFault on a fault or a broken contract.
    uint16_t call(uint16_t number, const std::vector<uint16_t>& words);

    // Host buffers for arguments (strings, point lists, rows, out-pointer). Only
    // the pages of live buffers are mapped, so a module that reaches past them,
    // or keeps a host pointer after reset_buffers() freed it, faults.
    HostBuffer allocate(uint32_t size);
    HostBuffer put(const std::vector<uint8_t>& bytes);
    HostBuffer put_string(const std::string& text);
    void reset_buffers();

    // The host SS:SP the module must be on inside the channel handler.
    uint16_t stack_pointer_at_entry() const { return entry_sp_; }

    // Called before (done = false) and after every slot call; benchmarks charge
    // their counts to slots with it.
    using CallObserver = void (*)(void* user, uint16_t slot, bool done);
    void observe_calls(CallObserver observer, void* user) {
        call_observer_ = observer;
        call_observer_user_ = user;
    }

    // Basic blocks that one call may run before it is judged a runaway.
    void set_budget(uint64_t blocks) { budget_ = blocks; }

    // The direction flag the host calls with (set by default, to prove the module
    // clears it). Called with it clear, the module must return with it clear.
    void set_entry_direction_flag(bool on) { entry_df_ = on; }

private:
    Machine machine_;
    MzImage image_;
    uint16_t paragraph_ = 0;
    void unmap_freed_buffers();
    uint32_t heap_next_ = HOST_HEAP_START;
    uint32_t mapped_end_ = HOST_HEAP_START;  // host buffer pages mapped below this
    uint16_t entry_sp_ = 0;
    uint64_t budget_ = 400'000'000;
    CallObserver call_observer_ = nullptr;
    void* call_observer_user_ = nullptr;
    bool entry_df_ = true;
    std::vector<uint8_t> argument_bytes_;  // kept, so a call allocates nothing
};

}  // namespace emu
