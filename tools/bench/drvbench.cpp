// drvbench: what a module's pages cost in the emulated PC, counted exactly in
// emulated instructions, and what that means on the PCs the modules were made
// for. Each module runs the standard pages (a full-page mid-grey fill, a
// photo-like picture over a quarter of the page, line art of many small objects,
// an empty page; on request a quick page of the small objects alone) at its
// finest resolution on its largest paper, as the host's option table names
// them; --option N=V replaces or adds a setting.
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "emulator/driver_session.h"
#include "emulator/module_map.h"
#include "host/band_image.h"
#include "host/film_recorders.h"
#include "host/job_runner.h"
#include "host/module_options.h"
#include "host/screen_camera_job.h"
#include "tools/bench/instruction_counter.h"

namespace {
// Simple instructions a second of the two reference PCs, and the parallel port.
constexpr double SX16_RATE = 4e6, DX2_66_RATE = 30e6, PORT_BYTES_PER_SECOND = 150e3;
// The pages run when no --page is given. The quick page, "objects", is left out and has to be
// asked for by name.
const char* const PAGES[] = {"fill", "picture", "lines", "empty"};

struct Geometry {
    // These sizes stand in when a module reports no info, so that the pages can still be laid out.
    int16_t x_max = 2000, y_max = 2000;
};

using Options = std::vector<host::Option>;

// The devices drvhost attaches, attached the same way: a film recorder's model on
// the port the options choose, screenfilm's camera on COM1 (COM2 for option 0 = 4),
// and a dpalette.cfg on drive C: that allows the widest page.
class Devices {
public:
    Devices(emu::DriverSession& s, const std::string& path, const host::PageFile& job) {
        const std::string deliverable = host::deliverable_of(path);
        camera_ = deliverable == "screenfilm";
        if (camera_) {
            host::ScreenCameraSetup setup;
            for (const host::Option& o : job.options)
                if (!o.is_string && o.number == 0) setup.port = o.value == 4 ? 1 : 0;
            host::prepare_screen_camera(s, job, setup);
        }
        if (deliverable == "dpalette") {
            std::vector<uint8_t> config(994, 0);
            config[0x1A] = 0x00, config[0x1B] = 0x10;  // max_width 4096
            s.dos().put_file("\\dpalette.cfg", config);
        }
        film_ = host::FilmRecorderHost::for_module(deliverable);
        if (film_) film_->attach(s, job, {});
    }
    // What the device took, where the module does not write the host channel.
    std::vector<uint8_t> stream(emu::DriverSession& s, const host::JobResult& r) const {
        if (film_) return film_->bytes();
        if (!camera_) return r.stream;
        const std::string& log = s.camera().received();
        return {log.begin(), log.end()};
    }

private:
    std::unique_ptr<host::FilmRecorderHost> film_;
    bool camera_ = false;
};

host::PageFile options_job(const Options& options) {
    host::PageFile job;
    job.options = options;
    return job;
}

Geometry probe(const std::string& path, const Options& options) {
    emu::DriverSession s(path);
    const Devices devices(s, path, options_job(options));
    for (const host::Option& o : options) s.set_option(uint16_t(o.number), o.value);
    s.open();
    Geometry g;
    if (s.has_info()) g = {s.info().x_max, s.info().y_max};
    return g;
}

// `o` with `x` in place of any setting of the same option.
Options with_option(Options o, const host::Option& x) {
    std::erase_if(o, [&](const host::Option& y) { return y.number == x.number; });
    o.push_back(x);
    return o;
}

// The dots of the page the module opens with `o`; nothing when it publishes none.
std::optional<long> page_dots(const std::string& path, const Options& o) {
    const Geometry g = probe(path, o);
    if (g.x_max < 0) return std::nullopt;
    return long(g.x_max + 1) * (g.y_max + 1);
}

// The module's finest resolution on its largest paper, from the host's option
// table: of every resolution and paper value, the pair with the most dots (the
// later value on a tie, so the finer of two modes of one size), and the first
// value of each option the module does not open without.
Options finest_on_largest_paper(const std::string& path) {
    const std::optional<host::ModuleOptions> table = host::module_options(host::deliverable_of(path));
    if (!table) return {};
    Options base;
    for (const host::ModuleOption& o : table->options)
        if (o.required && !o.values.empty()) base.push_back({false, o.number, o.values.front().value, ""});
    auto values_of = [&](host::ModuleOption::Role role) {
        std::vector<std::optional<host::Option>> v;
        const host::ModuleOption* o = table->with_role(role);
        if (!o || o->values.empty()) return std::vector<std::optional<host::Option>>{std::nullopt};
        for (const host::OptionValue& x : o->values) v.push_back(host::Option{false, o->number, x.value, ""});
        return v;
    };
    Options best = base;
    long best_area = -1;
    for (const auto& mode : values_of(host::ModuleOption::resolution))
        for (const auto& paper : values_of(host::ModuleOption::paper)) {
            Options o = base;
            for (const auto& x : {mode, paper})
                if (x) o = with_option(o, *x);
            const std::optional<long> area = page_dots(path, o);
            if (area && *area >= best_area) best_area = *area, best = o;
        }
    // A further choice that enlarges the page (cmyk-small's width) is taken too;
    // one that leaves the size alone (a mode, a dither, a port) keeps its first value.
    for (const host::ModuleOption& option : table->options) {
        if (option.role != host::ModuleOption::other || option.changes_nothing) continue;
        Options widest = best;
        for (const host::OptionValue& x : option.values) {
            const Options o = with_option(best, {false, option.number, x.value, ""});
            const std::optional<long> area = page_dots(path, o);
            if (area && *area > best_area) best_area = *area, widest = o;
        }
        best = widest;
    }
    return best;
}

// The table's choice with the command line's settings in place of its own.
Options with_settings(Options o, const std::vector<std::string>& settings, const std::string& path) {
    const std::optional<host::ModuleOptions> table = host::module_options(host::deliverable_of(path));
    for (const std::string& text : settings)
        o = with_option(o, table ? host::checked_option(*table, text) : host::raw_option(text));
    return o;
}

// Smooth gradients with fine texture, as a scanned photograph has.
host::Picture photo(int width, int height) {
    host::Picture p;
    p.width = width;
    p.height = height;
    // A fixed seed gives the same picture on every run, which keeps the instruction counts
    // comparable between runs.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The top five bits give 0 to 31, so the grain lies between -16 and 15. The clamp
            // below keeps the sum within a byte.
            const int grain = int(noise >> 27) - 16;
            // Red grows to the right and green downward. Blue starts at 128 along the diagonal and
            // wraps from 255 to 0 about halfway, which puts one hard edge into the picture.
            const int base[3] = {x * 255 / width, y * 255 / height, ((x + y) * 255 / (width + height) + 128) % 256};
            for (int c = 0; c < 3; ++c) p.rgb.push_back(uint8_t(std::clamp(base[c] + grain, 0, 255)));
        }
    return p;
}

host::PageFile standard_page(const std::string& name, Geometry g, const Options& options, long& pixels) {
    host::PageFile job;
    job.options = options;
    host::Page page;
    auto add = [&](host::Command::Kind kind, std::vector<int16_t> args, bool closed = false) {
        host::Command c{};
        c.kind = kind;
        c.args = std::move(args);
        c.closed = closed;
        // A page holds at most one picture, so an image command refers to index 0.
        if (kind == host::Command::image) c.picture = 0;
        page.commands.push_back(c);
    };
    const int16_t w = g.x_max, h = g.y_max;
    // Every page begins with this clip. A name that matches none of the branches below gets
    // nothing more, which is how "empty" is made.
    add(host::Command::clip, {0, 0, w, h});
    pixels = 0;
    if (name == "fill") {
        add(host::Command::grey, {128});
        add(host::Command::rect, {0, 0, w, h});
    } else if (name == "picture") {
        // Half the width and half the height make a quarter of the page. Starting a quarter in
        // from the left and from the top centres it: for x_max 2399 and y_max 2999, 1200 x 1500
        // dots at x 599, y 2250.
        job.pictures.push_back(photo((w + 1) / 2, (h + 1) / 2));
        pixels = long(job.pictures[0].width) * job.pictures[0].height;
        add(host::Command::image, {int16_t(w / 4), int16_t(h - h / 4)});
    } else if (name == "lines" || name == "objects") {
        add(host::Command::grey, {0});
        // The products are computed as int and narrowed after the division. 3899 * 16 is 62384,
        // which would not fit in 16 bits.
        for (int k = 0; k <= 16; ++k) {
            add(host::Command::polyline, {0, int16_t(h * k / 16), w, int16_t(h * k / 16)});
            // A vertical line is a span on every row: left out of the quick page.
            if (name == "lines") add(host::Command::polyline, {int16_t(w * k / 16), 0, int16_t(w * k / 16), h});
        }
        for (int k = 0; k < 200; ++k) {
            // Large multipliers scatter the rectangles the same way on every run: for w 2399, k =
            // 1 gives 7919 % 2379 = 782. The margin of 20 keeps the 12 x 8 rectangles inside the
            // page, and the page must be larger than that in both directions.
            const int16_t x = int16_t((k * 7919) % (w - 20)), y = int16_t((k * 104729) % (h - 20));
            add(host::Command::rect, {x, y, int16_t(x + 12), int16_t(y + 8)});
        }
    }
    job.pages.push_back(page);
    return job;
}

struct SlotCost {
    // The cheapest cost starts at the largest value so that the first call replaces it. If it is
    // still there at the end, the slot was not called.
    uint64_t calls = 0, instructions = 0, cheapest = UINT64_MAX;
};

struct CallMeter {
    bench::InstructionCounter* counter;
    uint64_t at_start = 0;
    std::map<uint16_t, SlotCost> by_slot;
    // The session calls this before a slot call with done false and after it with done true, and
    // the difference of the two counter readings is the cost. There is one start value, so calls
    // must not nest.
    static void observe(void* self, uint16_t slot, bool done) {
        auto* m = static_cast<CallMeter*>(self);
        if (!done) {
            m->at_start = m->counter->instructions();
            return;
        }
        const uint64_t n = m->counter->instructions() - m->at_start;
        SlotCost& c = m->by_slot[slot];
        ++c.calls;
        c.instructions += n;
        c.cheapest = std::min(c.cheapest, n);
    }
};

// The drawing slots, by the names the cheapest calls are printed under.
const char* drawing_slot_name(uint16_t s) {
    switch (s) {
    case slot::draw_span: return "span";
    case slot::fill_rect: return "rect";
    case slot::draw_polyline: return "polyline";
    case slot::fill_polygon: return "polygon";
    case slot::draw_arc: return "arc";
    case slot::fill_ellipse: return "ellipse";
    case slot::fill_pie: return "pie";
    default: return nullptr;
    }
}

// A symbol's function name, without its parameter list.
std::string function_name(const std::string& symbol) {
    int status = 0;
    // The result is allocated with malloc and has to be freed here. It is null on failure; the
    // symbol is then used as it stands, and freeing null does nothing.
    char* plain = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : symbol;
    std::free(plain);
    // The prefix is 23 characters long and begins with a parenthesis. It has to go before the
    // search for the parameter list, which would otherwise cut the name at that point.
    for (size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;) name.erase(at, 23);
    const size_t paren = name.find('(');
    if (paren != std::string::npos) name.erase(paren);
    return name;
}

// The costliest functions by the module's map: each block is charged to the
// nearest code symbol at or below it.
std::string costliest(const std::string& path, emu::DriverSession& s,
                      const std::vector<std::pair<uint32_t, uint64_t>>& blocks, uint64_t total) {
    const std::filesystem::path p(path);
    std::map<uint32_t, std::string> code;
    // A map next to the module is preferred to the default path, and the first one that exists is
    // the one used.
    for (const std::string& candidate :
         {(p.parent_path() / (p.stem().string() + ".map")).string(), host::default_map_path(path)}) {
        if (!std::filesystem::exists(candidate)) continue;
        for (const auto& [name, e] : ModuleMap::load_file(candidate).symbols)
            if (e.section == ".text") code[e.image_offset] = name;
        break;
    }
    if (code.empty() || total == 0) return "(no map)";
    const uint32_t base = uint32_t(s.host().load_paragraph()) * 16u;
    std::map<std::string, uint64_t> by_function;
    for (const auto& [address, n] : blocks) {
        // upper_bound finds the first symbol beyond the address, so the one before it owns the
        // block. With symbols at 0x100 and 0x240, offset 0x1F0 belongs to the first. Addresses
        // below the module or its first symbol are counted as "(host)".
        auto it = address >= base ? code.upper_bound(address - base) : code.begin();
        by_function[it == code.begin() ? std::string("(host)") : std::prev(it)->second] += n;
    }
    std::vector<std::pair<uint64_t, std::string>> ranked;
    for (const auto& [name, n] : by_function) ranked.push_back({n, name});
    // The count comes first in the pair, so sorting in reverse puts the costliest function in
    // front.
    std::sort(ranked.rbegin(), ranked.rend());
    std::string out;
    for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
        char b[160];
        std::snprintf(b, sizeof b, "%s%s %.1f%%", i ? ", " : "", function_name(ranked[i].second).c_str(),
                      100.0 * double(ranked[i].first) / double(total));
        out += b;
    }
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Wall time of one cheap slot call (an option number the modules ignore).
// The fastest of several batches, so that other work on the machine counts least.
double microseconds_per_call(const std::string& path) {
    emu::DriverSession s(path);
    constexpr int BATCHES = 10, CALLS = 1000;
    double best = 1e30;
    for (int b = 0; b < BATCHES; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < CALLS; ++i) s.set_option(0, 0);
        best = std::min(best, seconds_since(start) * 1e6 / CALLS);
    }
    return best;
}

void bench_page(const std::string& path, const std::string& page_name, const Options& options) {
    const Geometry g = probe(path, options);
    long pixels = 0;
    const host::PageFile job = standard_page(page_name, g, options, pixels);
    const double dots = double(g.x_max + 1) * double(g.y_max + 1);

    // Counted run.
    emu::DriverSession counted(path);
    const Devices devices(counted, path, job);
    bench::InstructionCounter counter(counted.machine());
    CallMeter meter{&counter};
    counted.host().observe_calls(&CallMeter::observe, &meter);
    host::JobResult r = host::JobRunner(counted).run(job);
    const uint64_t n = counter.instructions();
    r.stream = devices.stream(counted, r);

    // Timed runs, without the counter's own cost: the fastest of three, or of
    // fewer when the runs are long.
    double wall = 1e30, spent = 0;
    for (int run = 0; run < 3 && spent < 10; ++run) {
        emu::DriverSession timed(path);
        const Devices timed_devices(timed, path, job);
        const auto start = std::chrono::steady_clock::now();
        host::JobRunner(timed).run(job);
        const double t = seconds_since(start);
        wall = std::min(wall, t);
        spent += t;
    }

    uint64_t calls = 0, image_instructions = 0, cheapest_draw = UINT64_MAX;
    std::string cheapest_by_slot;
    for (const auto& [s, c] : meter.by_slot) {
        calls += c.calls;
        if (s == slot::image_row) image_instructions += c.instructions;
        if (const char* name = drawing_slot_name(s)) {
            cheapest_draw = std::min(cheapest_draw, c.cheapest);
            cheapest_by_slot += std::string(cheapest_by_slot.empty() ? "" : ", ") + name + " " +
                                std::to_string(c.cheapest);
        }
    }
    const double bytes = double(r.stream.size());
    std::printf("%s %s: %d x %d dots, %zu passes, %llu slot calls, %.0f device bytes\n",
                std::filesystem::path(path).stem().c_str(), page_name.c_str(), g.x_max + 1, g.y_max + 1,
                r.passes.size(), (unsigned long long)calls, bytes);
    std::printf("  %llu instructions: %.2f per page dot, %.1f per device byte", (unsigned long long)n, double(n) / dots,
                bytes ? double(n) / bytes : 0.0);
    if (pixels) std::printf(", image rows %.1f per picture pixel", double(image_instructions) / double(pixels));
    if (cheapest_draw != UINT64_MAX)
        std::printf(", cheapest drawing call %llu (%s)", (unsigned long long)cheapest_draw, cheapest_by_slot.c_str());
    std::printf("\n  386SX-16 %.1f s, 486DX2-66 %.1f s, port %.1f s; host %.2f s wall, %.0f M instructions/s\n",
                double(n) / SX16_RATE, double(n) / DX2_66_RATE, bytes / PORT_BYTES_PER_SECOND, wall,
                double(n) / wall / 1e6);
    std::printf("  costliest: %s\n", costliest(path, counted, counter.by_block(), n).c_str());
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> modules, pages, settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--option" || a == "--page") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--page") {
                pages.push_back(v);
                continue;
            }
            settings.push_back(v);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            modules.clear();
            break;
        } else {
            modules.push_back(a);
        }
    }
    if (modules.empty()) {
        std::cerr << "usage: drvbench MODULE.drv... [--page fill|picture|lines|empty|objects]... [--option N=V]...\n";
        return 2;
    }
    if (pages.empty()) pages.assign(std::begin(PAGES), std::end(PAGES));
    try {
        for (const std::string& m : modules) {
            const Options o = with_settings(finest_on_largest_paper(m), settings, m);
            std::string settings_text;
            for (const host::Option& x : o)
                if (!x.is_string) settings_text += " " + std::to_string(x.number) + "=" + std::to_string(x.value);
            std::printf("%s: options%s; slot call %.2f us\n", std::filesystem::path(m).stem().c_str(),
                        settings_text.empty() ? " (none)" : settings_text.c_str(), microseconds_per_call(m));
            for (const std::string& p : pages) bench_page(m, p, o);
        }
    } catch (const std::exception& e) {
        std::cerr << "drvbench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
