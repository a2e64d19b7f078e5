// What the host knows of a module's settings and error numbers: per kind of
// module, its set_option numbers (each value with its meaning, the default and
// the valid range), its string option ids and what its status numbers mean.
// drvhost lists these with --options, checks --option against them and names a
// failed open's or a non-zero close's meaning from them; drvbench picks a
// module's resolution and paper options from them. Nothing a module publishes
// before its open names its kind, so the kind is told by the deliverable's name
// (the image file's name without its extension).
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "page_file.h"

namespace host {

struct OptionValue {
    uint16_t value;
    std::string name;  // accepted as --option N=name; empty: the number only
    std::string meaning;
};

struct ModuleOption {
    enum Role { other, speed, resolution, paper };
    int16_t number = 0;
    std::string name;
    Role role = other;
    std::vector<OptionValue> values;  // the valid values; empty: any of low..high
    uint16_t low = 0, high = 0;
    std::string range_meaning;         // what a number of low..high means
    std::optional<uint16_t> default_value;  // the module's setting at load
    std::string default_note;          // said instead when there is no default value
    bool required = false;             // the module does not open without it
    bool changes_nothing = false;      // kept by the module, no output depends on it
    // A flag the module tests for non-zero, or a choice whose last entry also
    // covers every value above it: the listed value that each value above the
    // listed ones, up to larger_up_to, acts as.
    std::optional<uint16_t> larger_as;
    uint16_t larger_up_to = 65535;

    uint16_t highest_listed() const;
    bool valid(uint16_t v) const;
    const OptionValue* value_named(const std::string& name) const;
};

struct StringOption {
    int16_t id;
    std::string name, meaning, default_text;
    bool changes_nothing = false;
};

struct StatusMeaning {
    uint16_t status;
    std::string meaning;
};

struct ModuleOptions {
    std::string deliverable, kind;
    std::vector<ModuleOption> options;
    std::vector<StringOption> strings;
    // The kind's error numbers, as a failed driver_open or a driver_close returns them.
    std::vector<StatusMeaning> statuses;

    const ModuleOption* option(int16_t number) const;
    const ModuleOption* with_role(ModuleOption::Role role) const;
    std::string status_meaning(uint16_t status) const;  // empty when the kind gives none
};

// The deliverable of a module image path ("build/drivers/pcl5.drv" -> "pcl5").
std::string deliverable_of(const std::string& module_path);
// Nothing for a deliverable the host has no table for.
std::optional<ModuleOptions> module_options(const std::string& deliverable);
// A raster printer's dots per inch, across and down, in resolution mode 0..2
// (option 2); nothing for other deliverables.
struct RasterDpi {
    int x, y;
};
std::optional<RasterDpi> raster_dpi(const std::string& deliverable, int mode);
// threepass's paper by option 2, in device dots at dot size 1: the top skip
// before the page, the page width and the bottom of the page.
struct ThreepassPaper {
    int top, width, bottom;
};
std::optional<ThreepassPaper> threepass_paper(const std::string& deliverable, int paper);

// The option's line as --options prints it.
std::string describe(const ModuleOption& o);
std::string describe(const StringOption& s);

struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// "N=V" or "N=name" checked against the table (V decimal or 0x hex); throws
// OptionError saying what is wrong, with the option's line where it has one.
Option checked_option(const ModuleOptions& table, const std::string& text);
// "N=V" with any 16-bit number and value, unchecked.
Option raw_option(const std::string& text);

// "status N (meaning)", or "status N" where the kind gives no meaning.
std::string status_text(const std::optional<ModuleOptions>& table, uint16_t status);
// "open status N (meaning), close status M (meaning)": a job's two results.
std::string job_statuses(const std::optional<ModuleOptions>& table, uint16_t open, uint16_t close);

}  // namespace host
