// Shrinks a failing session to a short one that fails the same way, and prints
// it with the names of the module's functions from its map.
#pragma once
#include <string>
#include <vector>

#include "emulator/module_map.h"
#include "session_runner.h"

namespace fuzz {

// Drops calls while the session still fails with the same fault; at most
// `max_replays` replays.
Session shrink(const emu::MzImage& image, const Session& failing, const Failure& failure,
               uint64_t budget = DEFAULT_CALL_BUDGET, const Bench& bench = {}, int max_replays = 3000);

// Names code in a loaded module from its map: "write_hex_row(...)+0x1C".
class ModuleSymbols {
public:
    ModuleSymbols() = default;
    explicit ModuleSymbols(ModuleMap map) : map_(std::move(map)), loaded_(true) {}
    bool loaded() const { return loaded_; }
    // The function holding a linear address of a module loaded at `paragraph`.
    std::string function_at(uint16_t paragraph, uint32_t linear) const;
    // The C++ handler behind a slot as the module's tables stand now ("" when the
    // slot is not implemented).
    std::string slot_handler(SessionRunner& runner, uint16_t slot) const;
    // Whether the module's SlotTable sends the slot to a handler rather than to
    // the default routine.
    bool implemented(SessionRunner& runner, uint16_t slot) const;
    // The functions of the map of which no byte ran, by name.
    std::vector<std::string> functions_not_run(const Coverage& coverage, uint32_t code_end) const;
    size_t function_count() const;

private:
    std::string code_symbol(uint32_t image_offset) const;
    uint32_t data_word(SessionRunner& runner, const std::string& symbol, uint16_t index) const;
    ModuleMap map_;
    bool loaded_ = false;
};

std::string report(const Failure& failure, const Session& reproducer, const ModuleSymbols& symbols,
                   const emu::MzImage& image, const Bench& bench = {});

}  // namespace fuzz
