#include "session_runner.h"

#include <algorithm>
#include <map>
#include <regex>

namespace fuzz {
namespace {

// Slots that run outside a job too: the configuration slots and the open.
bool runs_outside_job(uint16_t slot) {
    return slot == slot::driver_open || slot == slot::set_option || slot == slot::set_string_option ||
           slot == slot::set_clip;
}

// The first match wins, and the texts must agree with the emulator's messages. A reworded message
// would fall through to "fault", and Failure::same_fault() would then no longer tell such faults
// apart by kind.
std::string kind_of(const std::string& message) {
    if (message.find("stray memory") != std::string::npos) return "stray access";
    if (message.find("budget") != std::string::npos) return "runaway";
    if (message.find("calling convention") != std::string::npos) return "calling contract";
    if (message.find("INT 2Fh") != std::string::npos) return "channel misuse";
    if (message.find("undefined instruction") != std::string::npos) return "undefined instruction";
    return "fault";
}

// The last CS:IP a fault message names, as a linear address.
uint32_t address_in(const std::string& message) {
    // Matches upper-case hex digits only. Later matches overwrite earlier ones, so a message
    // ending in 1234:0010 gives 0x12350, and one without an address gives 0.
    static const std::regex CS_IP("([0-9A-F]{4}):([0-9A-F]{4})");
    uint32_t found = 0;
    for (std::sregex_iterator it(message.begin(), message.end(), CS_IP), end; it != end; ++it)
        found = emu::linear(uint16_t(std::stoul((*it)[1], nullptr, 16)), uint16_t(std::stoul((*it)[2], nullptr, 16)));
    return found;
}

// What a module may use of the PC outside a job: the clock, the keyboard and the
// speaker (the beeping default routine), and DOS (file changes are checked apart).
// Anything else (ports of a printer or a camera, the BIOS serial line, the
// screen) is the device, which hears nothing outside a job.
struct DeviceUse {
    std::map<uint16_t, uint64_t> ports;
    std::map<uint8_t, uint64_t> interrupts;
    bool operator==(const DeviceUse&) const = default;
};
DeviceUse device_use(const emu::Machine& m) {
    DeviceUse u{m.port_writes(), m.interrupts_served()};
    for (uint16_t speaker : {0x42, 0x43, 0x61}) u.ports.erase(speaker);
    for (uint8_t pc : {0x16, 0x1A, 0x21, 0x2F}) u.interrupts.erase(pc);
    return u;
}

constexpr uint32_t ABOVE_FRAME = 0x10000 - emu::HOST_STACK_TOP;  // host stack bytes above the argument words

// A small configuration for the Digital Palette: widths up to 4096, every camera
// on film 0, one film table to download.
const char PALETTE_FILM_TABLE[] = "FILM0.TBL";
std::vector<uint8_t> palette_configuration() {
    std::vector<uint8_t> config(994, 0);
    config[0x1A] = 0x00;
    config[0x1B] = 0x10;
    std::copy(std::begin(PALETTE_FILM_TABLE), std::end(PALETTE_FILM_TABLE), config.begin() + 0x6E);
    return config;
}

}  // namespace

SessionRunner::SessionRunner(const emu::MzImage& image, uint64_t budget, const Bench& bench)
    : session_(image), image_bytes_(image.image.size()) {
    session_.host().set_budget(budget * bench.call_budget_factor);
    emu::Machine& m = session_.machine();
    switch (bench.devices) {
    case Bench::Devices::port_recorders:
        for (uint16_t base : {0x3BC, 0x378, 0x278, 0x3F8, 0x2F8})
            recorders_.push_back(std::make_unique<emu::PortRecorderDevice>(m, session_.clock(), base));
        break;
    case Bench::Devices::palette_recorder:
        palette_ = std::make_unique<emu::DpaletteDevice>(m, session_.clock(), session_.bios_data(), 1, 0x378);
        session_.dos().put_file("\\dpalette.cfg", palette_configuration());
        session_.dos().put_file(std::string("\\") + PALETTE_FILM_TABLE, std::vector<uint8_t>(64, 0x5A));
        break;
    case Bench::Devices::screen_camera:
        session_.camera().attach(0);
        session_.keyboard().answer_prompts_with(0x1C0D);  // Enter
        break;
    }
}

void SessionRunner::watch_code(Coverage& coverage) {
    coverage.watch(session_.machine(), session_.host().load_paragraph(), uint32_t(image_bytes_));
}

DriverInfo SessionRunner::info() {
    DriverInfo d{};
    if (info_address_) session_.machine().read(info_address_, &d, sizeof d);
    return d;
}

// index_ is advanced only after the call, so here it is still the index of the failing one.
bool SessionRunner::fail(const std::string& kind, uint16_t slot, const std::string& message, uint32_t address) {
    failure_ = Failure{kind, index_, slot, message, address};
    return false;
}

bool SessionRunner::run(const HostCall& c) {
    if (failure_) return false;
    bool ok = true;
    switch (c.kind) {
    case HostCall::key_press: session_.keyboard().press(c.offset); break;
    case HostCall::info_write:
        // A write before the address is known, or one that would run past the structure, is
        // dropped without a failure but still counts in index_.
        if (info_address_ && c.offset + c.data.size() <= sizeof(DriverInfo)) {
            try {
                session_.machine().write(info_address_ + c.offset, c.data.data(), c.data.size());
            } catch (const std::runtime_error& e) {
                // The address came from the module's driver_open, so that slot gets the blame and
                // not the host's write.
                ok = fail("bad DriverInfo address", slot::driver_open, e.what());
            }
        }
        break;
    case HostCall::slot_call: ok = run_slot(c); break;
    }
    ++index_;
    return ok;
}

bool SessionRunner::run_slot(const HostCall& c) {
    emu::ModuleHost& host = session_.host();
    emu::Machine& m = session_.machine();
    host.reset_buffers();
    std::vector<uint16_t> words = c.words;
    emu::HostBuffer buffer;
    if (c.pointer_word >= 0) {
        buffer = host.put(c.data);
        words[size_t(c.pointer_word)] = buffer.offset;
        words[size_t(c.pointer_word) + 1] = buffer.segment;
    }
    const uint32_t args = emu::linear(emu::HOST_STACK_SEGMENT, uint16_t(emu::HOST_STACK_TOP - 2 * words.size()));
    const std::vector<uint8_t> above = m.read(emu::linear(emu::HOST_STACK_SEGMENT, emu::HOST_STACK_TOP), ABOVE_FRAME);
    // A close after any open is the job's end, a failed open's too: it may undo on
    // the channel, the device and the files what that open did.
    const bool job_was_open = job_open_ || (c.slot == slot::driver_close && close_due_);
    const bool check_files = !job_was_open && !runs_outside_job(c.slot);
    std::vector<std::string> files_before;
    DeviceUse device_before;
    if (check_files) files_before = session_.dos().files(), device_before = device_use(m);
    const size_t channel_before = session_.channel().calls().size();

    host.set_entry_direction_flag(c.entry_df);
    try {
        result_ = host.call(c.slot, words);
    } catch (const emu::EmulationFault& e) {
        // A fault raised by a device names no place: the module stopped where it called it.
        const uint32_t named = address_in(e.what());
        return fail(kind_of(e.what()), c.slot, e.what(),
                    named ? named : emu::linear(uint16_t(m.reg(emu::Reg::cs)), uint16_t(m.reg(emu::Reg::ip))));
    }

    for (size_t i = 0; i < words.size(); ++i)
        if (m.read16(args + uint32_t(2 * i)) != words[i])
            return fail("host memory changed", c.slot, "argument word " + std::to_string(i) + " was overwritten");
    if (m.read(emu::linear(emu::HOST_STACK_SEGMENT, emu::HOST_STACK_TOP), ABOVE_FRAME) != above)
        return fail("host memory changed", c.slot, "the host's stack above the call's frame was written");
    if (c.pointer_word >= 0 && c.slot != slot::driver_open && !c.data.empty() &&
        m.read(buffer.linear(), c.data.size()) != c.data)
        return fail("host memory changed", c.slot, "the host buffer the call points at was written");
    if (!job_was_open && c.slot != slot::driver_open && session_.channel().calls().size() != channel_before)
        return fail("channel outside a job", c.slot,
                    std::to_string(session_.channel().calls().size() - channel_before) + " channel call(s)");
    if (check_files && session_.dos().files() != files_before)
        return fail("files outside a job", c.slot, "the files on drive C: changed");
    if (check_files && !(device_use(m) == device_before))
        return fail("device use outside a job", c.slot, "a device port was written or a device interrupt raised");

    if (c.slot == slot::driver_open) {
        job_open_ = result_ == 0;
        close_due_ = true;
        const uint16_t offset = m.read16(buffer.linear()), segment = m.read16(buffer.linear() + 2);
        if (offset || segment) info_address_ = emu::linear(segment, offset);
    } else if (c.slot == slot::driver_close) {
        job_open_ = close_due_ = false;
    }
    return true;
}

std::optional<Failure> replay(const emu::MzImage& image, const Session& calls, uint64_t budget, const Bench& bench) {
    SessionRunner runner(image, budget, bench);
    for (const HostCall& c : calls)
        if (!runner.run(c)) break;
    return runner.failure();
}

}  // namespace fuzz
