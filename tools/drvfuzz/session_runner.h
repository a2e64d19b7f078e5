// Runs host calls against one loaded module and checks, after every call, what a
// module must never do: touch memory outside its own (stray access; the host's
// argument buffers and the stack above its frame are compared as well), run away,
// break the calling contract (DS, BP, SI, DI, SS:SP, and DF when the host called
// with it clear), use the channel, a device or change files outside a job (the
// close after a failed open belongs to that open's job).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "coverage.h"
#include "emulator/dpalette_device.h"
#include "emulator/driver_session.h"
#include "emulator/port_recorder_device.h"
#include "host_call.h"

namespace fuzz {

struct Failure {
    std::string kind;     // "stray access", "runaway", "calling contract", ...
    size_t call_index = 0;
    uint16_t slot = 0;
    std::string message;
    uint32_t fault_address = 0;  // linear CS:IP named by the fault, 0 when none

    // Two failures are the same fault when shrinking keeps its kind and slot.
    bool same_fault(const Failure& o) const { return kind == o.kind && slot == o.slot; }
};

// Basic blocks one call may run: a band of the largest page takes well under it.
inline constexpr uint64_t DEFAULT_CALL_BUDGET = 40'000'000;

class SessionRunner {
public:
    explicit SessionRunner(const emu::MzImage& image, uint64_t budget = DEFAULT_CALL_BUDGET, const Bench& bench = {});
    // Marks in `coverage` the module code that the calls from now on run.
    void watch_code(Coverage& coverage);

    // Runs one call; false, with failure() set, at the first broken rule. A
    // runner that failed runs nothing more.
    bool run(const HostCall& c);
    const std::optional<Failure>& failure() const { return failure_; }
    uint16_t last_result() const { return result_; }
    bool in_job() const { return job_open_; }
    // An open came since the last close: the next close runs the kind's close.
    bool close_due() const { return close_due_; }
    size_t calls_run() const { return index_; }

    bool has_info() const { return info_address_ != 0; }
    DriverInfo info();
    emu::DriverSession& session() { return session_; }

private:
    bool fail(const std::string& kind, uint16_t slot, const std::string& message, uint32_t address = 0);
    bool run_slot(const HostCall& c);

    emu::DriverSession session_;
    std::vector<std::unique_ptr<emu::PortRecorderDevice>> recorders_;
    std::unique_ptr<emu::DpaletteDevice> palette_;
    size_t image_bytes_;
    std::optional<Failure> failure_;
    uint16_t result_ = 0;
    bool job_open_ = false;
    bool close_due_ = false;
    size_t index_ = 0;
    uint32_t info_address_ = 0;
};

// Runs a whole session in a fresh load of the module.
std::optional<Failure> replay(const emu::MzImage& image, const Session& calls,
                              uint64_t budget = DEFAULT_CALL_BUDGET, const Bench& bench = {});

}  // namespace fuzz
