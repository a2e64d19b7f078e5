// drvfuzz: random host sessions against driver modules in the emulated PC, until
// the asked number of calls ran or the first fault, which it shrinks to a short
// reproducer and prints with the module's function names.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "reproducer.h"
#include "session_generator.h"

namespace {

const char USAGE[] =
    "usage: drvfuzz [--calls N] [--seed S] [--session-calls K] [--budget BLOCKS] [--map FILE] [--show]\n"
    "               [--coverage] MODULE.drv...\n"
    "  runs random sessions of up to K calls (default 300), seeds S, S+1, ..., until N calls (default\n"
    "  100000) ran against each module; stops at the first fault with a shrunk reproducer.\n"
    "  --show prints every call of every session.\n"
    "  --coverage prints, per module, the functions of its map that no session ran.\n";

// The map mkmz wrote: beside the image, or in the build's module-objects folder.
std::filesystem::path map_for(const std::filesystem::path& module) {
    const std::filesystem::path name = module.stem().string() + ".map";
    // The folder of the module is tried first, so a map lying there wins over the one in
    // module-objects, which is looked for one level above that folder.
    for (const std::filesystem::path& p : {module.parent_path() / name, module.parent_path().parent_path() / "module-objects" / name})
        if (std::filesystem::exists(p)) return p;
    // An empty path tells main to build empty symbols, and the report then goes without function
    // names.
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t calls = 100000, seed = 1, budget = fuzz::DEFAULT_CALL_BUDGET;
    size_t session_calls = fuzz::DEFAULT_SESSION_CALLS;
    std::string map_path;
    bool show = false, coverage = false;
    std::vector<std::string> modules;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << USAGE;
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--calls") calls = std::stoull(value());
            else if (a == "--seed") seed = std::stoull(value());
            else if (a == "--session-calls") session_calls = std::stoull(value());
            else if (a == "--budget") budget = std::stoull(value());
            else if (a == "--map") map_path = value();
            else if (a == "--show") show = true;
            else if (a == "--coverage") coverage = true;
            else if (!a.empty() && a[0] == '-') throw std::invalid_argument(a);
            else modules.push_back(a);
        } catch (const std::exception&) {
            std::cerr << "drvfuzz: bad argument " << a << "\n" << USAGE;
            return 2;
        }
    }
    if (modules.empty() || session_calls == 0) {
        std::cerr << USAGE;
        return 2;
    }
    for (const std::string& module : modules) {
        try {
            const emu::MzImage image = emu::MzImage::load(module);
            const std::filesystem::path map = map_path.empty() ? map_for(module) : std::filesystem::path(map_path);
            const fuzz::ModuleSymbols symbols =
                map.empty() ? fuzz::ModuleSymbols() : fuzz::ModuleSymbols(ModuleMap::load_file(map.string()));
            if (coverage && !symbols.loaded()) throw std::runtime_error("--coverage needs the module's map");
            // The devices and files the module's open looks for, by its deliverable name.
            const fuzz::Bench bench = fuzz::Bench::for_deliverable(std::filesystem::path(module).stem().string());
            fuzz::Coverage ran;
            uint64_t done = 0, sessions = 0;
            for (uint64_t s = seed; done < calls; ++s, ++sessions) {
                const fuzz::SessionOutcome o =
                    fuzz::run_random_session(image, s, session_calls, budget, bench, coverage ? &ran : nullptr);
                done += o.calls.size();
                if (show) {
                    std::cout << "session " << s << ":\n";
                    for (const fuzz::HostCall& c : o.calls) std::cout << "  " << fuzz::describe(c) << "\n";
                }
                if (!o.failure) continue;
                const fuzz::Session small = fuzz::shrink(image, o.calls, *o.failure, budget, bench);
                const std::optional<fuzz::Failure> f = fuzz::replay(image, small, budget, bench);
                std::cout << module << ": seed " << s << ", call " << o.failure->call_index + 1 << ": "
                          << fuzz::report(f ? *f : *o.failure, small, symbols, image, bench);
                return 1;
            }
            std::cout << module << ": " << done << " calls in " << sessions << " sessions (seeds " << seed << " to "
                      << seed + sessions - 1 << "), no fault\n";
            if (coverage) {
                const std::vector<std::string> idle = symbols.functions_not_run(ran, image.code_bytes());
                std::cout << module << ": " << idle.size() << " of " << symbols.function_count()
                          << " functions never ran" << (idle.empty() ? "" : ":") << "\n";
                for (const std::string& name : idle) std::cout << "  " << name << "\n";
            }
        } catch (const std::exception& e) {
            std::cerr << "drvfuzz: " << module << ": " << e.what() << "\n";
            return 2;
        }
    }
    return 0;
}
