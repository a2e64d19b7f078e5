// The 45 deliverables with what every one of them must show, whatever its kind.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Lists the printer modules under test with the properties expected of each, and turns a module's
// name into a test name or a file path. Parameterised suites take deliverables() as their values
// and use test_name() to label each instance. A test then passes the name to driver_path() to load
// the module, so the name in a table row must match the file's base name exactly.
enum class Default { return_zero, bare_return, beep };

// When has_channel is false, the rows give 0 for both channel_kind and channel_ticks, so test the
// flag before reading anything into them; a kind of 0 also occurs on rows that have a channel.
struct Deliverable {
    std::string name;
    int slots;
    Default default_routine;
    bool has_channel;
    uint16_t channel_kind;
    uint16_t channel_ticks;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Deliverable.
// Failure messages then show the name and not a dump of the object.
inline void PrintTo(const Deliverable& d, std::ostream* os) { *os << d.name; }

// The deliverable's name as a test name: letters, digits and underscores.
inline std::string test_name(const Deliverable& d) {
    // Works on a copy, since the hyphenated name is still needed for the path: escp9b-widedark
    // becomes escp9b_widedark. Two names that differ only in hyphen and underscore would collide.
    std::string n = d.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

inline const std::vector<Deliverable>& deliverables() {
    using D = Default;
    // Built on the first call, so the table is ready even if asked for during static
    // initialisation. The returned reference stays valid afterwards.
    static const std::vector<Deliverable> all = {
        {"sixbit-colour", 29, D::return_zero, true, 0, 54},
        {"sixbit-mono", 29, D::return_zero, true, 0, 54},
        {"escp24colour-wide", 29, D::return_zero, true, 0, 180},
        {"escp24colour-narrow", 29, D::return_zero, true, 0, 180},
        {"escp24-wide", 29, D::return_zero, true, 0, 90},
        {"escp24-180", 29, D::return_zero, true, 0, 90},
        {"escp24-narrow", 29, D::return_zero, true, 0, 54},
        {"escp9colour-wide", 29, D::return_zero, true, 0, 54},
        {"escp9colourb-wide", 29, D::return_zero, true, 0, 54},
        {"escp9colour-narrow", 29, D::return_zero, true, 0, 54},
        {"escp9-wide", 29, D::return_zero, true, 0, 54},
        {"escp9-narrow", 29, D::return_zero, true, 0, 54},
        {"escp9hi-wide", 29, D::return_zero, true, 0, 54},
        {"escp9hi-narrow", 29, D::return_zero, true, 0, 54},
        {"escp9b-wide", 29, D::return_zero, true, 0, 54},
        {"escp9b-widedark", 29, D::return_zero, true, 0, 54},
        {"escp9b-narrow", 29, D::return_zero, true, 0, 54},
        {"ibm24-wide", 29, D::return_zero, true, 0, 54},
        {"etx7-wide", 29, D::return_zero, true, 0, 54},
        {"etx7-narrow", 29, D::return_zero, true, 0, 54},
        {"pcl-192", 29, D::return_zero, true, 0, 90},
        {"pcl-copies300", 29, D::return_zero, true, 0, 54},
        {"pcl-300", 29, D::return_zero, true, 0, 54},
        {"postscript", 29, D::bare_return, true, 1, 36},
        {"hpgl", 29, D::bare_return, true, 1, 36},
        {"cmyspool-a3", 29, D::bare_return, true, 0, 36},
        {"cmyspool-wide", 29, D::bare_return, true, 0, 36},
        {"cmyspool-wide200", 29, D::bare_return, true, 0, 36},
        {"cmyspool-copies", 29, D::bare_return, true, 0, 36},
        {"cmyspool-copies200", 29, D::bare_return, true, 0, 36},
        {"cmyspool-fixed", 29, D::bare_return, true, 0, 36},
        {"cmyspool-small", 29, D::bare_return, true, 0, 36},
        {"pcl5", 29, D::bare_return, true, 1, 36},
        {"pclcolour", 29, D::bare_return, true, 0, 18},
        {"threepass", 29, D::bare_return, true, 0, 36},
        {"threepass-wide", 29, D::bare_return, true, 0, 36},
        {"udkpage", 29, D::beep, true, 0, 36},
        {"udkpage75", 29, D::beep, true, 0, 36},
        {"cmyk-large", 29, D::beep, true, 0, 36},
        {"cmyk-small", 29, D::beep, true, 0, 36},
        {"rgb-serial", 29, D::beep, true, 0, 36},
        {"mono-blocks", 29, D::beep, true, 0, 36},
        {"screenfilm", 29, D::beep, false, 0, 0},
        {"dpalette", 28, D::bare_return, false, 0, 0},
        {"filmrec", 28, D::bare_return, false, 0, 0},
    };
    return all;
}

// DRIVER_DIR has to be defined by the build as a string. The file is not checked for here.
inline std::string driver_path(const std::string& name) { return std::string(DRIVER_DIR) + "/" + name + ".drv"; }
