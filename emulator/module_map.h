// Reads the map mkmz writes beside each module: image offsets of named objects.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

// Parses a text table of symbols into a map keyed by name, then answers lookups by that name. Each
// line gives one symbol as four blank-separated fields, the two numbers in hexadecimal. at()
// throws for an absent name, while has() lets a caller ask first.
struct ModuleMap {
    struct Entry {
        uint32_t image_offset;
        std::string section;
        uint16_t segment_offset;
    };
    std::map<std::string, Entry> symbols;

    static ModuleMap load_file(const std::string& path) {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("no module map " + path);
        ModuleMap m;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string image, section, offset, symbol;
            s >> image >> section >> offset >> symbol;
            // A name listed twice keeps its last line. stoul throws std::invalid_argument when a
            // number field is missing, so a blank line ends the load.
            m.symbols[symbol] = {uint32_t(std::stoul(image, nullptr, 16)), section,
                                 uint16_t(std::stoul(offset, nullptr, 16))};
        }
        return m;
    }
#ifdef MODULE_OBJECT_DIR
    static ModuleMap load(const std::string& name) {
        return load_file(std::string(MODULE_OBJECT_DIR) + "/" + name + ".map");
    }
#endif
    const Entry& at(const std::string& symbol) const {
        auto it = symbols.find(symbol);
        if (it == symbols.end()) throw std::runtime_error("no symbol " + symbol);
        return it->second;
    }
    bool has(const std::string& symbol) const { return symbols.count(symbol) != 0; }
};
