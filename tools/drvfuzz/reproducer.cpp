#include "reproducer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

Session shrink(const emu::MzImage& image, const Session& failing, const Failure& failure, uint64_t budget,
               const Bench& bench, int max_replays) {
    Session best(failing.begin(), failing.begin() + std::min(failing.size(), failure.call_index + 1));
    int replays = 0;
    for (size_t chunk = std::max<size_t>(best.size() / 2, 1); chunk >= 1 && replays < max_replays;) {
        bool dropped = false;
        // The failing call stays last; try dropping each run of `chunk` calls before it.
        for (size_t at = 0; at + 1 < best.size() && replays < max_replays;) {
            const size_t n = std::min(chunk, best.size() - 1 - at);
            Session candidate(best.begin(), best.begin() + long(at));
            candidate.insert(candidate.end(), best.begin() + long(at + n), best.end());
            ++replays;
            const std::optional<Failure> f = replay(image, candidate, budget, bench);
            if (f && f->same_fault(failure) && f->call_index + 1 == candidate.size()) {
                best = std::move(candidate);
                dropped = true;
            } else {
                at += n;
            }
        }
        if (!dropped) {
            if (chunk == 1) break;
            chunk /= 2;
        }
    }
    return best;
}

namespace {

std::string demangled(const std::string& name) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. A name it can't
    // demangle gives a nonzero status and is used as it stands.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && d ? d.get() : name;
    for (const std::string noise : {"(anonymous namespace)::"})
        for (size_t at; (at = s.find(noise)) != std::string::npos;) s.erase(at, noise.size());
    return s;
}

// "slot_detail::Adapter<&(ps_image_row(FarPtr<unsigned char const>))>::call()" -> "ps_image_row"
std::string handler_in_adapter(const std::string& adapter) {
    const std::string mark = "Adapter<&";
    const size_t at = adapter.find(mark);
    if (at == std::string::npos) return adapter;
    size_t start = at + mark.size();
    if (start < adapter.size() && adapter[start] == '(') ++start;
    const size_t end = adapter.find_first_of("(>", start);
    return adapter.substr(start, end - start);
}

}  // namespace

std::string ModuleSymbols::code_symbol(uint32_t image_offset) const {
    const std::string* best = nullptr;
    uint32_t best_at = 0;
    for (const auto& [name, e] : map_.symbols) {
        if (e.section != ".text" || e.image_offset > image_offset) continue;
        // Keeps the closest symbol at or below the offset: with symbols at 0x100 and 0x180, offset
        // 0x190 gives the second one and "+0x10".
        if (!best || e.image_offset > best_at) best = &name, best_at = e.image_offset;
    }
    if (!best) return "";
    char plus[16];
    std::snprintf(plus, sizeof plus, "+0x%X", image_offset - best_at);
    return demangled(*best) + (image_offset != best_at ? plus : "");
}

// A function reaches from its symbol to the next code symbol, the last one to
// the end of the code.
std::vector<std::string> ModuleSymbols::functions_not_run(const Coverage& coverage, uint32_t code_end) const {
    std::vector<std::pair<uint32_t, std::string>> starts;
    for (const auto& [name, e] : map_.symbols)
        if (e.section == ".text") starts.emplace_back(e.image_offset, name);
    std::sort(starts.begin(), starts.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < starts.size(); ++i) {
        uint32_t end = code_end;
        for (size_t j = i + 1; j < starts.size(); ++j)
            if (starts[j].first > starts[i].first) {
                end = starts[j].first;
                break;
            }
        if (!coverage.ran_between(starts[i].first, end)) out.push_back(demangled(starts[i].second));
    }
    return out;
}

size_t ModuleSymbols::function_count() const {
    size_t n = 0;
    for (const auto& entry : map_.symbols) n += entry.second.section == ".text";
    return n;
}

std::string ModuleSymbols::function_at(uint16_t paragraph, uint32_t linear) const {
    // An address below the load position would wrap around in the unsigned subtraction. With
    // paragraph 0x1000 the image starts at 0x10000, so 0x10234 becomes offset 0x234.
    if (!loaded_ || linear < paragraph * 16u) return "";
    return code_symbol(linear - paragraph * 16u);
}

uint32_t ModuleSymbols::data_word(SessionRunner& runner, const std::string& symbol, uint16_t index) const {
    emu::ModuleHost& host = runner.session().host();
    // index counts four-byte entries from the symbol, not bytes. A slot_handlers record is three
    // entries long, so slot 6 is read at index 18, 72 bytes in.
    const uint32_t at = host.load_paragraph() * 16u + map_.at(symbol).image_offset + 4u * index;
    uint32_t v = 0;
    host.machine().read(at, &v, sizeof v);
    return v;
}

// Slot 4 is implemented by no module: its entry is the default routine. Every other
// entry reaches a handler, through slot_entry or an entry stub of its own.
bool ModuleSymbols::implemented(SessionRunner& runner, uint16_t slot) const {
    return data_word(runner, "slot_table", slot) != data_word(runner, "slot_table", 4);
}

std::string ModuleSymbols::slot_handler(SessionRunner& runner, uint16_t slot) const {
    if (!loaded_ || !implemented(runner, slot)) return "";
    // A SlotHandler is the near handler address, its argument word count and its entry.
    return handler_in_adapter(code_symbol(data_word(runner, "slot_handlers", uint16_t(3 * slot))));
}

std::string report(const Failure& failure, const Session& reproducer, const ModuleSymbols& symbols,
                   const emu::MzImage& image, const Bench& bench) {
    std::string out = failure.kind + " in " + slot_name(failure.slot) + "\n  " + failure.message + "\n";
    if (symbols.loaded()) {
        SessionRunner runner(image, DEFAULT_CALL_BUDGET, bench);
        for (const HostCall& c : reproducer)
            if (!runner.run(c)) break;
        const std::string handler = symbols.slot_handler(runner, failure.slot);
        const std::string function =
            failure.fault_address ? symbols.function_at(runner.session().host().load_paragraph(), failure.fault_address)
                                  : "";
        if (!function.empty()) out += "  in " + function + "\n";
        if (!handler.empty()) out += "  slot handler " + handler + "\n";
    }
    out += "reproducer (" + std::to_string(reproducer.size()) + " calls):\n";
    for (size_t i = 0; i < reproducer.size(); ++i)
        out += "  " + std::to_string(i + 1) + ". " + describe(reproducer[i]) + "\n";
    return out;
}

}  // namespace fuzz
