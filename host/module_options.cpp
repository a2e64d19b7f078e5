/*
 * Holds the option tables of the driver modules and checks command-line settings against them.
 * Small builders make single options and wrap them with extra rules; one function per module
 * family joins these into a ModuleOptions, and module_options picks the function by deliverable
 * name. A setting written N=V is split, its number parsed, and then either matched against the
 * table by checked_option or taken unchecked by raw_option. The describe and status functions turn
 * the same tables into text, so a changed row alters the listing, the checks and the error
 * messages together.
 */
#include "module_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace host {
namespace {
using Role = ModuleOption::Role;
using Values = std::vector<OptionValue>;

// Base builder for the options here. The values are what the module receives, so their numbers
// must match what it expects, while their order affects only the listing and which of two equal
// names is found first.
ModuleOption choice(int16_t number, std::string name, Values values, uint16_t default_value, Role role = Role::other) {
    ModuleOption o;
    o.number = number;
    o.name = std::move(name);
    o.role = role;
    o.values = std::move(values);
    o.default_value = default_value;
    return o;
}

// Builds an option with no listed values. The empty list is what makes valid() and describe() use
// low and high, both inclusive, so a range must never be given values.
ModuleOption range(int16_t number, std::string name, uint16_t low, uint16_t high, std::string meaning,
                   uint16_t default_value) {
    ModuleOption o = choice(number, std::move(name), {}, default_value);
    o.low = low;
    o.high = high;
    o.range_meaning = std::move(meaning);
    return o;
}

// Drops the default that choice() was given, so the 0 passed in such calls has no meaning. The
// note is printed in its place and should say what the module does when the option is not sent.
ModuleOption without_default(ModuleOption o, std::string note, bool required) {
    o.default_value.reset();
    o.default_note = std::move(note);
    o.required = required;
    return o;
}

// Lets valid() accept numbers above the highest listed value, up to up_to. The number is still
// passed on as typed; as just tells the reader which listed value it behaves like.
ModuleOption larger_as(ModuleOption o, uint16_t as, uint16_t up_to = 65535) {
    o.larger_as = as;
    o.larger_up_to = up_to;
    return o;
}

// Marks an option that the module stores without effect. It stays in the table, so setting it is
// still accepted and checked.
ModuleOption kept(ModuleOption o) {
    o.changes_nothing = true;
    return o;
}

// Option 1 of the modules that take a line speed: an index into the UART divisors.
ModuleOption speed(int count = 6) {
    // The position in this array is the option value, so the order is fixed: 0 is 9600 baud and 5
    // is 300. A count above 6 would read past the end; a count of 4 stops at 1200 baud.
    static const char* const BAUD[] = {"9600", "4800", "2400", "1200", "600", "300"};
    Values v;
    for (int i = 0; i < count; ++i)
        v.push_back({uint16_t(i), std::string(BAUD[i]) + "baud", std::string(BAUD[i]) + " baud"});
    return choice(1, "speed", v, 0, Role::speed);
}
// hpgl and pcl5 send no speed bits until option 1 is given.
ModuleOption speed_unset() { return without_default(speed(), "no speed bits sent", false); }

// Shared by the cmyspool and threepass tables. The default is a single backslash, which itself
// meets the rule that the directory ends in one.
const StringOption SPOOL_DIRECTORY{-1, "spool-directory",
                                   "directory of the spool files, ending in a backslash (at most 68 characters)", "\\"};

// ---- raster printers: one row per deliverable, from their profiles ----------

struct RasterRow {
    // Matched exactly against the lower-case name from deliverable_of(), so a row's name has to be
    // lower case to be found.
    const char* deliverable;
    // Indexed by the value of the resolution option, 0 to 2. x and y at the same index belong
    // together: {60, 180, 360} with {60, 180, 180} gives 60x60, 180x180 and 360x180.
    int x_dpi[3], y_dpi[3];
    // Indexed by the value of the paper option. The first zero width ends the list, so unused
    // entries have to come last.
    int paper_w[4], paper_h[4];  // tenths of an inch; 0 x 0: not offered
    // Used here only to word a mode's description: a ramp start above 0 or a weight above 256 adds
    // "lighter tones".
    int ramp_low[3], dot_weight[3];
    const char* const* paper_names;  // null: named by size
    const char* const* paper_notes;
};

// Same order as the paper columns of the rows that point here, so entry 2 names paper value 2.
// Reordering one without the other would give a paper the wrong name.
const char* const PCL_PAGE_NAMES[] = {"letter", "legal", "a4", "a3"};
const char* const PCL_PAGE_CODES[] = {"page-size code 2", "page-size code 3", "page-size code 26",
                                      "page-size code 27"};
// Notes appended to the size in the listing. They do not become names, so papers with these notes
// are still named by their size.
const char* const PCL_PAGE_LENGTHS[] = {"page length 66 lines", "page length 66 lines", "page length 132 lines",
                                        "page length 132 lines"};

// Searched from the top by both raster_dpi() and module_options(), so a name must appear once. The
// columns are name, x dpi, y dpi, paper widths, paper heights, ramp starts, dot weights, paper
// names and paper notes. Rows with two papers fill the rest with zeros.
const RasterRow RASTER_ROWS[] = {
    {"sixbit-colour", {180, 360, 360}, {180, 180, 180}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 0}, {256, 256, 512}, nullptr, nullptr},
    {"sixbit-mono", {180, 360, 360}, {180, 180, 180}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 0}, {256, 256, 512}, nullptr, nullptr},
    {"escp24colour-wide", {60, 180, 360}, {60, 180, 180}, {80, 132, 110, 78}, {100, 100, 160, 110}, {0, 0, 64}, {256, 256, 768}, nullptr, nullptr},
    {"escp24colour-narrow", {60, 180, 360}, {60, 180, 180}, {80, 78, 0, 0}, {100, 110, 0, 0}, {0, 0, 64}, {256, 256, 768}, nullptr, nullptr},
    {"escp24-wide", {60, 180, 360}, {60, 180, 180}, {80, 132, 110, 78}, {100, 100, 160, 110}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp24-180", {60, 120, 180}, {60, 180, 180}, {80, 132, 110, 78}, {100, 100, 160, 110}, {0, 0, 0}, {256, 256, 512}, nullptr, nullptr},
    {"escp24-narrow", {60, 180, 360}, {60, 180, 180}, {80, 78, 0, 0}, {100, 110, 0, 0}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9colour-wide", {60, 120, 240}, {72, 72, 216}, {80, 132, 110, 78}, {100, 100, 160, 110}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9colour-narrow", {60, 120, 240}, {72, 72, 72}, {80, 78, 0, 0}, {100, 110, 0, 0}, {0, 0, 112}, {256, 256, 512}, nullptr, nullptr},
    {"escp9colourb-wide", {60, 120, 240}, {72, 72, 216}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 144}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9-wide", {60, 120, 120}, {72, 72, 72}, {80, 132, 110, 78}, {95, 95, 160, 110}, {0, 0, 112}, {256, 256, 512}, nullptr, nullptr},
    {"escp9-narrow", {60, 120, 120}, {72, 72, 72}, {80, 78, 0, 0}, {95, 110, 0, 0}, {0, 0, 112}, {256, 256, 512}, nullptr, nullptr},
    {"escp9hi-wide", {60, 120, 240}, {72, 72, 216}, {80, 132, 110, 78}, {100, 100, 160, 110}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9hi-narrow", {60, 120, 240}, {72, 72, 216}, {80, 78, 0, 0}, {100, 110, 0, 0}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9b-wide", {60, 120, 240}, {72, 72, 216}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9b-widedark", {60, 120, 240}, {72, 72, 216}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 96}, {256, 256, 1024}, nullptr, nullptr},
    {"escp9b-narrow", {60, 120, 240}, {72, 72, 216}, {80, 78, 0, 0}, {104, 110, 0, 0}, {0, 0, 112}, {256, 256, 1024}, nullptr, nullptr},
    {"ibm24-wide", {60, 180, 360}, {72, 180, 180}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 80}, {256, 512, 1024}, nullptr, nullptr},
    {"etx7-wide", {72, 144, 144}, {72, 72, 72}, {80, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 128}, {256, 256, 768}, nullptr, nullptr},
    {"etx7-narrow", {72, 144, 144}, {72, 72, 72}, {80, 78, 0, 0}, {104, 110, 0, 0}, {0, 0, 128}, {256, 256, 768}, nullptr, nullptr},
    {"pcl-192", {96, 192, 192}, {96, 96, 192}, {66, 132, 110, 78}, {104, 104, 160, 110}, {0, 0, 0}, {256, 256, 256}, nullptr, PCL_PAGE_LENGTHS},
    {"pcl-copies300", {75, 150, 300}, {75, 150, 300}, {80, 80, 77, 77}, {97, 127, 107, 107}, {0, 0, 80}, {256, 256, 256}, PCL_PAGE_NAMES, PCL_PAGE_CODES},
    {"pcl-300", {75, 150, 300}, {75, 150, 300}, {80, 80, 77, 77}, {97, 127, 105, 105}, {0, 0, 0}, {256, 256, 256}, PCL_PAGE_NAMES, PCL_PAGE_CODES},
};

// Turns tenths into text without a needless decimal: 80 gives "8", 78 gives "7.8" and 110 gives
// "11".
std::string inches(int tenths) {
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// Expands one row into speed, resolution, paper and dither, numbered 1 to 4. The row supplies just
// the resolutions and papers; speed and dither are the same for every raster printer, and no
// string options or status texts are listed.
ModuleOptions raster_options(const RasterRow& r) {
    Values modes;
    for (int m = 0; m < 3; ++m) {
        std::string name = std::to_string(r.x_dpi[m]) + "x" + std::to_string(r.y_dpi[m]);
        std::string meaning = std::to_string(r.x_dpi[m]) + " x " + std::to_string(r.y_dpi[m]) + " dpi";
        if (m == 0) meaning += ", draft";
        // A higher ramp start or dot weight prints fewer dots for the same colour.
        if (r.ramp_low[m] > 0 || r.dot_weight[m] > 256) meaning += ", lighter tones";
        // Keeps names unique when two modes share a resolution, since a lookup by name stops at
        // the first match. For sixbit-mono, modes 1 and 2 are both 360 x 180, so they become
        // "360x180" and "360x180-light".
        for (int earlier = 0; earlier < m; ++earlier)
            if (r.x_dpi[earlier] == r.x_dpi[m] && r.y_dpi[earlier] == r.y_dpi[m]) name += "-light";
        modes.push_back({uint16_t(m), name, meaning});
    }
    Values papers;
    // The index doubles as the option value. A narrow row such as {80, 78, 0, 0} stops at index 2
    // and offers papers 0 and 1, so paper 2 is refused as out of range.
    for (int p = 0; p < 4 && r.paper_w[p] > 0; ++p) {
        const std::string size = inches(r.paper_w[p]) + "x" + inches(r.paper_h[p]);
        std::string meaning = inches(r.paper_w[p]) + " x " + inches(r.paper_h[p]) + " in printable";
        if (r.paper_notes) meaning += std::string(", ") + r.paper_notes[p];
        // Without a name list the size is the name: 80 by 104 tenths becomes "8x10.4in".
        papers.push_back({uint16_t(p), r.paper_names ? r.paper_names[p] : size + "in", meaning});
    }
    return {r.deliverable,
            "raster",
            {speed(), choice(2, "resolution", modes, 0, Role::resolution), choice(3, "paper", papers, 0, Role::paper),
             larger_as(choice(4, "dither", {{0, "pattern", "ordered pattern halftone"}, {1, "random", "random halftone"}}, 0),
                       1)},
            {},
            {}};
}

// ---- colour spool printers -------------------------------------------------

ModuleOptions cmyspool_options(const std::string& deliverable) {
    // Page size in dots, width first.
    struct Size {
        int w, h;
    };
    static const std::map<std::string, std::vector<Size>> SIZES = {
        {"cmyspool-a3", {{2424, 3183}, {3176, 4983}, {3384, 4843}, {2360, 3390}}},
        {"cmyspool-wide", {{3024, 2400}, {3024, 4800}}},
        {"cmyspool-wide200", {{2048, 1600}, {2048, 3200}}},
        {"cmyspool-copies", {{2400, 3024}, {3024, 4800}}},
        {"cmyspool-copies200", {{1600, 2048}, {2048, 3200}}},
        {"cmyspool-fixed", {{1600, 1865}}},
        {"cmyspool-small", {{1600, 1865}}},
    };
    // Throws for a name that is not in the map. module_options() compares against the same seven
    // names before calling, so a new deliverable has to be added in both places.
    const std::vector<Size>& sizes = SIZES.at(deliverable);
    // Every page code but cmyspool-a3's goes through the host code map {0, 1, 1, 0}.
    static const int PAGE_CODE_MAP[4] = {0, 1, 1, 0};
    Values pages;
    for (int code = 0; code < 4; ++code) {
        // Picks the size for a page code. cmyspool-a3 has four sizes and uses the code directly; a
        // single-size module always takes entry 0; the others go through the map. For
        // cmyspool-wide, code 2 maps to entry 1, 3024 x 4800, and code 3 back to entry 0, 3024 x
        // 2400.
        const int index = deliverable == "cmyspool-a3" ? code : sizes.size() == 1 ? 0 : PAGE_CODE_MAP[code];
        const Size s = sizes[size_t(index)];
        const std::string dots = std::to_string(s.w) + "x" + std::to_string(s.h);
        // Two codes can carry the same name here. A name lookup returns the lowest of them, so on
        // cmyspool-wide "3024x4800" gives code 1, and code 2 can be chosen only by its number.
        pages.push_back({uint16_t(code), dots,
                         std::to_string(s.w) + " x " + std::to_string(s.h) + " dots" +
                             (sizes.size() == 1 ? " (the one page size)" : "")});
    }
    ModuleOption page = choice(3, "page", pages, 0, Role::paper);
    // With one size all four codes lead to the same page, so the option is marked as having no
    // effect but is still accepted.
    if (sizes.size() == 1) page.changes_nothing = true;
    return {deliverable,
            "cmyspool",
            {speed(),
             larger_as(choice(2, "mode",
                              {{0, "vector", "vector command stream with an 8-colour palette"},
                               {1, "raster", "halftoned cyan, magenta and yellow planes spooled to C:"}},
                              0),
                       1),
             page},
            {SPOOL_DIRECTORY},
            {{1, "too little free space on drive C: for the page's three spool planes"},
             {2, "a spool file could not be created in the spool directory"},
             {3, "a spool file write came back short (disk full), or a spool file could not be read back or emptied"}}};
}

// ---- compact band printers --------------------------------------------------

const std::map<std::string, std::vector<ThreepassPaper>> THREEPASS_PAPERS = {
    {"threepass", {{170, 2432, 2673}, {375, 2432, 3225}, {88, 2368, 2904}, {46, 2368, 3508}}},
    {"threepass-wide", {{129, 2479, 2673}, {285, 3249, 4473}, {265, 3392, 4335}, {145, 2419, 2882}}},
};

// Lists four papers from THREEPASS_PAPERS, the table that threepass_paper() also reads, so the
// listing and that lookup agree. The speed option is absent, and resolution therefore takes number
// 1.
ModuleOptions threepass_options(const std::string& deliverable) {
    Values papers;
    for (size_t p = 0; p < 4; ++p) {
        const ThreepassPaper& q = THREEPASS_PAPERS.at(deliverable)[p];
        // The height is the distance from top to bottom, not the bottom row itself. These are
        // counts at dot size 1; sizes 2 and 3 leave a half and a third of them.
        const std::string w = std::to_string(q.width), h = std::to_string(q.bottom - q.top);
        papers.push_back({uint16_t(p), w + "x" + h, w + " x " + h + " dots at dot size 1"});
    }
    return {deliverable,
            "threepass",
            {choice(1, "resolution",
                    {{0, "dot3", "dot size 3 (a third of the paper's dots)"},
                     {1, "dot2", "dot size 2 (half the paper's dots)"},
                     {2, "dot1", "dot size 1 (every dot)"}},
                    0, Role::resolution),
             choice(2, "paper", papers, 0, Role::paper)},
            {SPOOL_DIRECTORY},
            {{2, "a spool file could not be created in the spool directory"},
             {3, "a spool file write or read failed (disk full or file gone); after an open that returned 2, that "
                 "open's failure"}}};
}

// Both modules share the page lengths, but not the option numbers. Setting 2=1 means a 13 inch
// page on udkpage75 and 150 dpi on udkpage, where the length moves to option 3.
ModuleOptions udkpage_options(const std::string& deliverable) {
    const Values lengths = {{0, "10in", "10 in long (750 rows at 75 dpi)"}, {1, "13in", "13 in long (975 rows at 75 dpi)"}};
    if (deliverable == "udkpage75")
        return {deliverable, "udkpage", {speed(), choice(2, "page-length", lengths, 0, Role::paper)}, {}, {}};
    return {deliverable,
            "udkpage",
            {speed(),
             choice(2, "resolution",
                    {{0, "75dpi", "75 dpi, 600 dots across"},
                     {1, "150dpi", "150 dpi, 1200 dots across"},
                     {2, "300dpi", "300 dpi, 2400 dots across"}},
                    0, Role::resolution),
             choice(3, "page-length", lengths, 0, Role::paper)},
            {},
            {}};
}

ModuleOptions rgb_serial_options() {
    return {"rgb-serial",
            "rgb-serial",
            {speed(), choice(2, "page-length", {{0, "640rows", "640 rows"}, {1, "520rows", "520 rows"}}, 0, Role::paper)},
            {},
            {}};
}

// The d-command values have empty names, so they can be chosen by number only. Layout carries the
// paper role because it sets the dots of the page, while page-height merely shortens it by 216
// rows.
ModuleOptions cmyk_large_options() {
    return {"cmyk-large",
            "cmyk-large",
            {choice(1, "page-height",
                    {{0, "full", "the layout's whole height"}, {1, "short", "216 rows shorter than the layout"}}, 0),
             choice(2, "layout",
                    {{0, "1728x2160", "1728 x 2160 dots, length command ESC M0792"},
                     {1, "2128x1632", "2128 x 1632 dots, length command ESC M0612"},
                     {2, "2128x3456", "2128 x 3456 dots, length command ESC M1224"}},
                    0, Role::paper),
             choice(3, "d-command",
                    {{0, "", "sends ESC D018000 at open"},
                     {1, "", "sends ESC D036000 at open"},
                     {2, "", "sends ESC D054000 at open"},
                     {3, "", "sends ESC D072000 at open"}},
                    0),
             larger_as(choice(4, "mode5", {{0, "off", "sends CSI <5l at open"}, {1, "on", "sends CSI <5h at open"}}, 0),
                       1)},
            {},
            {}};
}

// The full-resolution figures are written out rather than computed: 515 rows go with 1031, which
// is not exactly double. Width has no role, so a search for the paper option finds height.
ModuleOptions cmyk_small_options() {
    return {"cmyk-small",
            "cmyk-small",
            {choice(1, "resolution", {{0, "half", "half resolution"}, {1, "full", "full resolution"}}, 0,
                    Role::resolution),
             choice(2, "height", {{0, "600rows", "600 rows (1200 at full resolution)"},
                                  {1, "515rows", "515 rows (1031 at full resolution)"}}, 0, Role::paper),
             choice(3, "width", {{0, "432dots", "432 dots across (864 at full resolution)"},
                                 {1, "504dots", "504 dots across (1008 at full resolution)"}}, 0)},
            {},
            {}};
}

// Dot counts are tied to the scale: paper 0 is 600 x 750 at scale 4, which makes 2400 x 3000
// unscaled. The papers have no names, so they are chosen by number.
ModuleOptions mono_blocks_options() {
    return {"mono-blocks",
            "mono-blocks",
            {speed(),
             choice(2, "resolution",
                    {{0, "low", "blocks scaled 4 times (600 x 750 dots on paper 0)"},
                     {1, "medium", "blocks scaled twice (1200 x 1500 dots on paper 0)"},
                     {2, "high", "blocks unscaled (2400 x 3000 dots on paper 0)"}},
                    0, Role::resolution),
             choice(3, "paper",
                    {{0, "", "600 x 750 dots at low resolution"},
                     {1, "", "600 x 975 dots at low resolution"},
                     {2, "", "560 x 825 dots at low resolution"}},
                    0, Role::paper),
             choice(4, "dither", {{0, "pattern", "ordered patterns"}, {1, "random", "random words"}}, 0),
             kept(choice(5, "option5", {{0, "", "kept, changes nothing"}, {1, "", "kept, changes nothing"}}, 0))},
            {},
            {}};
}

// ---- vector devices ---------------------------------------------------------

ModuleOptions postscript_options() { return {"postscript", "postscript", {speed()}, {}, {}}; }

// Leaving pen-width out is not the same as sending 0: unset gives width 10 with gap tolerance 0,
// while value 0 gives 10 for both. No listed value reproduces the unset state, which is why the
// option has a note in place of a default. The same holds for speed, where even value 0 sends
// speed bits.
ModuleOptions hpgl_options() {
    return {"hpgl",
            "plotter",
            {kept(range(0, "option0", 0, 65535, "kept, changes nothing", 0)), speed_unset(),
             choice(2, "paper",
                    {{0, "", "plot area 10000 x 7400 from (0, 250)"}, {1, "", "plot area 10000 x 7400 from (380, 110)"}},
                    0, Role::paper),
             choice(3, "velocity",
                    {{0, "none", "no velocity command"},
                     {1, "vs30", "VS30"},
                     {2, "vs20", "VS20"},
                     {3, "vs10", "VS10"},
                     {4, "vs5", "VS5"}},
                    0),
             without_default(choice(4, "pen-width",
                                    {{0, "thin", "pen width and gap tolerance 10"},
                                     {1, "thick", "pen width and gap tolerance 20"}},
                                    0),
                             "pen width 10, gap tolerance 0", false),
             larger_as(
                 choice(5, "fill", {{0, "filled", "areas filled with hatch lines"}, {1, "outline", "areas as outlines"}}, 0),
                 1),
             larger_as(choice(6, "plotting",
                              {{0, "direct", "direct: the page drawn once per pen"},
                               {1, "spooled", "spooled to C:, clipped and replayed per copy"}},
                              0),
                       1)},
            {{-1, "spool-directory", "directory of the spool file, ending in a backslash (at most 115 characters)",
              "(empty: the current directory)"}},
            {}};
}

// The personality option holds the resolution role, because choosing it also fixes the dpi. Dither
// matters to the raster personalities alone, and a value above 2 is accepted as acting like 2.
ModuleOptions pcl5_options() {
    return {"pcl5",
            "pcl5",
            {speed_unset(),
             choice(2, "paper",
                    {{0, "letter", "letter, 2400 x 3000 dots at 300 dpi"},
                     {1, "legal", "legal, 2400 x 3900 dots at 300 dpi"},
                     {2, "a4", "A4, 2338 x 3207 dots at 300 dpi"}},
                    0, Role::paper),
             choice(3, "personality",
                    {{0, "vector", "HP-GL/2 vector, 300 dpi"},
                     {1, "raster300", "PCL raster, 300 dpi"},
                     {2, "raster150", "PCL raster, 150 dpi"}},
                    0, Role::resolution),
             larger_as(choice(4, "dither",
                              {{0, "clustered", "clustered pattern (raster personality)"},
                               {1, "dispersed", "dispersed pattern (raster personality)"},
                               {2, "random", "random (raster personality)"}},
                              0),
                       2)},
            {},
            {}};
}

// Offers the first four speeds only, 9600 to 1200 baud. Resolution defaults to 1, 180 dpi, unlike
// the 0 used for most options here. The paper source is sent as value + 1, so the upper limit of
// 32766 gives 32767, the largest signed 16-bit number.
ModuleOptions pclcolour_options() {
    return {"pclcolour",
            "pclcolour",
            {speed(4),
             choice(2, "resolution", {{0, "90dpi", "90 dpi"}, {1, "180dpi", "180 dpi"}}, 1, Role::resolution),
             choice(3, "paper",
                    {{0, "letter", "letter, 1440 x 1890 dots at 180 dpi"},
                     {1, "legal", "legal, 1440 x 2430 dots at 180 dpi"},
                     {2, "ledger", "ledger, 1920 x 2970 dots at 180 dpi"},
                     {3, "a3", "A3, 1984 x 2880 dots at 180 dpi"},
                     {4, "a4", "A4, 1440 x 1980 dots at 180 dpi"}},
                    0, Role::paper),
             // The module keeps the value's low byte only, so 256 would act as 0.
             larger_as(choice(4, "print-mode", {{0, "normal", "nothing more at open"}, {1, "kw3", "sends ESC &k3W at open"}}, 0),
                       1, 255),
             range(5, "paper-source", 0, 32766, "sent as ESC &l<value + 1>H", 0)},
            {},
            {}};
}

// ---- film recorders ---------------------------------------------------------

ModuleOptions dpalette_options() {
    // Port and width are both required, since the open fails without them and no default exists to
    // fall back on. Numbering starts at 0 here, and the string option has id 0 of its own,
    // separate from the port's number.
    return {"dpalette",
            "dpalette",
            {without_default(choice(0, "port",
                                    {{0, "lpt1", "LPT1"}, {1, "lpt2", "LPT2"}, {2, "lpt3", "LPT3"}}, 0),
                             "none: the open fails", true),
             without_default(choice(1, "resolution",
                                    {{0, "512wide", "512 dots wide, 16 rows a band"},
                                     {1, "1024wide", "1024 dots wide, 8 rows a band"},
                                     {2, "2048wide", "2048 dots wide, 8 rows a band"},
                                     {3, "4096wide", "4096 dots wide, 4 rows a band"}},
                                    0, Role::resolution),
                             "none: the open fails", true)},
            {{0, "config-directory", "directory of dpalette.cfg and the film tables, without a final backslash",
              "(empty: the root of C:)"}},
            {{1, "no printer port or no width chosen, recorder not ready, reset failed or film not accepted"},
             {2, "no readable dpalette.cfg, or no usable camera or film answer"},
             {3, "the recorder reported an error during the page setup or a band, or a row transfer failed"},
             {4, "a film table could not be read or was refused"},
             {5, "the recorder is out of film"}}};
}

// Port and width are required, recorder-mode is not. The order of the settings counts: 1=3
// followed by 2=0 ends in mode 0, while 2=0 followed by 1=3 ends in mode 1, because option 1 sets
// the mode again.
ModuleOptions filmrec_options() {
    return {"filmrec",
            "filmrec",
            {without_default(choice(0, "port",
                                    {{0, "parallel-3bc", "parallel port at 3BCh"},
                                     {1, "parallel-378", "parallel port at 378h"},
                                     {2, "parallel-278", "parallel port at 278h"},
                                     {3, "serial-3f8", "serial port at 3F8h"},
                                     {4, "serial-2f8", "serial port at 2F8h"}},
                                    0),
                             "none: the open fails", true),
             without_default(choice(1, "resolution",
                                    {{0, "512wide", "512 x 342 dots, recorder mode 0"},
                                     {1, "1024wide", "1024 x 683 dots, recorder mode 1"},
                                     {2, "2048wide", "2048 x 1366 dots, recorder mode 1"},
                                     {3, "4096wide", "4096 x 2731 dots, recorder mode 1"}},
                                    0, Role::resolution),
                             "none: the open fails", true),
             // Option 1 sets the mode too, so only a later option 2 changes it.
             larger_as(without_default(choice(2, "recorder-mode",
                                              {{0, "2048x1365", "recorder mode 0 (2048 x 1365), after option 1"},
                                               {1, "4096x2731", "recorder mode 1 (4096 x 2731), after option 1"}},
                                              0),
                                       "as option 1 sets it: mode 0 with 512wide, else mode 1", false),
                       1)},
            {{0, "text", "kept, changes nothing", "(empty)", true}},
            {{1, "no port or no width chosen, the recorder did not answer the open's probe, or the reset after a "
                 "copy failed"},
             {2, "the recorder's result line (PE or DSR) was set at the open's probe"},
             {5, "a pass's start commands or one of its rows could not be sent"}}};
}

ModuleOptions screenfilm_options() {
    // Types 2 and 3 share one description, kept in a single string so that their entries cannot
    // drift apart.
    const std::string mirrored = "exposure curve of types 2 and 3, picture upside down, operator prompt before exposures";
    // The ports are numbered 3 and 4, and valid() refuses other values, matching the module's own
    // status 7. Status 6 depends on the rows option: 1920 x 400 rows needs 768000 free bytes, 200
    // rows half of that.
    return {"screenfilm",
            "screenfilm",
            {choice(0, "port", {{3, "com1", "camera on COM1"}, {4, "com2", "camera on COM2"}}, 3),
             choice(1, "film-type",
                    {{0, "", "exposure curve of type 0, start S, finish T"},
                     {1, "", "exposure curve of type 1, start S, finish T"},
                     {2, "", mirrored},
                     {3, "", mirrored}},
                    0),
             choice(2, "rows", {{0, "200rows", "200 page rows"}, {1, "400rows", "400 page rows"}}, 1,
                    Role::resolution)},
            {},
            {{1, "an exposure stopped: a plane record was not readable, or an earlier failure stands"},
             {2, "the camera's reply began with 2, 4 or 5"},
             {3, "the camera gave no reply, or one that no other code covers"},
             {4, "the camera's reply began with 0 or 1"},
             {5, "a plane file was not created, not written in full, or not readable"},
             {6, "fewer free bytes on the default drive than 1920 x page rows"},
             {7, "the serial port option was not 3 or 4"}}};
}

// Reads an unsigned 16-bit number, or gives nothing. Base 0 lets the prefix decide, so "0x10" is
// 16 and "010" is 8.
std::optional<uint16_t> parse_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    unsigned long v = 0;
    try {
        // Needed because stoul skips leading blanks and accepts a sign; "-1" would otherwise wrap
        // to a huge value instead of being turned away for its form.
        if (!std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
        v = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        // stoul throws for a number too large for its type; that counts as unreadable, like other
        // bad text.
        return std::nullopt;
    }
    // The whole text must have been used, so "12abc" and "08" (which stops after the 0 in octal)
    // are refused, as is 65536.
    if (used != text.size() || v > 65535) return std::nullopt;
    return uint16_t(v);
}

// Reads a signed 16-bit number, needed because string options use ids such as -1 and raw values
// may be negative.
std::optional<int16_t> parse_option_number(const std::string& text) {
    if (!text.empty() && text[0] == '-') {
        const auto v = parse_number(text.substr(1));
        // The negative side reaches one further than the positive: "-32768" is accepted, "32768"
        // is not. The sign is applied in int, where 32768 still fits.
        if (!v || *v > 32768) return std::nullopt;
        return int16_t(-int(*v));
    }
    const auto v = parse_number(text);
    if (!v || *v > 32767) return std::nullopt;
    return int16_t(*v);
}

// Splits at the first equals sign, so a later one stays in the value. Both sides must have text:
// "=5", "3=" and "3" all throw, and callers can rely on two non-empty parts.
std::pair<std::string, std::string> split_setting(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw OptionError("'" + text + "' is not N=V");
    return {text.substr(0, eq), text.substr(eq + 1)};
}
}  // namespace

// Gives 0 for an option without listed values. The list need not be sorted.
uint16_t ModuleOption::highest_listed() const {
    uint16_t highest = 0;
    for (const OptionValue& x : values) highest = std::max(highest, x.value);
    return highest;
}

// Says whether the module takes this number. A range checks its two limits; a list accepts its own
// values and, with larger_as set, the numbers above them. With dither values 0 and 1, 7 passes;
// for print-mode of pclcolour 255 passes and 256 does not.
bool ModuleOption::valid(uint16_t v) const {
    if (values.empty()) return v >= low && v <= high;
    if (larger_as && v > highest_listed() && v <= larger_up_to) return true;
    return std::any_of(values.begin(), values.end(), [&](const OptionValue& x) { return x.value == v; });
}

// Exact, case-sensitive match. Unnamed values are skipped, so they are reachable by number alone.
// The pointer leads into this option's own list and lasts no longer than it.
const OptionValue* ModuleOption::value_named(const std::string& n) const {
    for (const OptionValue& v : values)
        if (!v.name.empty() && v.name == n) return &v;
    return nullptr;
}

// Returns a pointer into the table, or null if the number is not there. The table must outlive it.
const ModuleOption* ModuleOptions::option(int16_t number) const {
    for (const ModuleOption& o : options)
        if (o.number == number) return &o;
    return nullptr;
}

// Returns the first option with the role, or null: postscript, for one, has no paper option.
// Callers have to check before use.
const ModuleOption* ModuleOptions::with_role(ModuleOption::Role role) const {
    for (const ModuleOption& o : options)
        if (o.role == role) return &o;
    return nullptr;
}

// An empty text means that the table gives no meaning for the status, which status_text() turns
// into a bare number.
std::string ModuleOptions::status_meaning(uint16_t status) const {
    for (const StatusMeaning& s : statuses)
        if (s.status == status) return s.meaning;
    return "";
}

// The name used as key for the tables: the file name without directory and last extension, in
// lower case. "drivers/HPGL.DRV" becomes "hpgl".
std::string deliverable_of(const std::string& module_path) {
    std::string name = std::filesystem::path(module_path).stem().string();
    // The cast matters, because tolower() is undefined for a negative char, which a non-ASCII
    // letter may be.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Gives nothing for another module or a paper outside 0 to 3, so the index below stays within the
// four entries.
std::optional<ThreepassPaper> threepass_paper(const std::string& deliverable, int paper) {
    const auto it = THREEPASS_PAPERS.find(deliverable);
    if (it == THREEPASS_PAPERS.end() || paper < 0 || paper > 3) return std::nullopt;
    return it->second[size_t(paper)];
}

// Takes the value of the resolution option as mode. Anything but 0 to 2, or a name without a
// raster row, gives nothing.
std::optional<RasterDpi> raster_dpi(const std::string& deliverable, int mode) {
    if (mode < 0 || mode > 2) return std::nullopt;
    for (const RasterRow& r : RASTER_ROWS)
        if (deliverable == r.deliverable) return RasterDpi{r.x_dpi[mode], r.y_dpi[mode]};
    return std::nullopt;
}

// The one place that maps a deliverable to its table. Names must match in full, and a name without
// a match gives an empty result, not an error. A new raster printer needs just a row in
// RASTER_ROWS; another kind needs a function and a line here.
std::optional<ModuleOptions> module_options(const std::string& deliverable) {
    for (const RasterRow& r : RASTER_ROWS)
        if (deliverable == r.deliverable) return raster_options(r);
    if (deliverable.rfind("cmyspool-", 0) == 0) {
        // The prefix alone is not enough: an unlisted name such as "cmyspool-x" would make the
        // size lookup throw, so it has to end here with an empty result.
        for (const char* d : {"cmyspool-a3", "cmyspool-wide", "cmyspool-wide200", "cmyspool-copies",
                              "cmyspool-copies200", "cmyspool-fixed", "cmyspool-small"})
            if (deliverable == d) return cmyspool_options(deliverable);
        return std::nullopt;
    }
    if (deliverable == "threepass" || deliverable == "threepass-wide") return threepass_options(deliverable);
    if (deliverable == "udkpage" || deliverable == "udkpage75") return udkpage_options(deliverable);
    if (deliverable == "rgb-serial") return rgb_serial_options();
    if (deliverable == "cmyk-large") return cmyk_large_options();
    if (deliverable == "cmyk-small") return cmyk_small_options();
    if (deliverable == "mono-blocks") return mono_blocks_options();
    if (deliverable == "postscript") return postscript_options();
    if (deliverable == "hpgl") return hpgl_options();
    if (deliverable == "pcl5") return pcl5_options();
    if (deliverable == "pclcolour") return pclcolour_options();
    if (deliverable == "dpalette") return dpalette_options();
    if (deliverable == "filmrec") return filmrec_options();
    if (deliverable == "screenfilm") return screenfilm_options();
    return std::nullopt;
}

// One line for the option listing and for error messages. The raster dither option reads "option 4
// dither: 0 pattern (ordered pattern halftone); 1 random (random halftone); any larger value as 1;
// default 0 (pattern)".
std::string describe(const ModuleOption& o) {
    std::string line = "option " + std::to_string(o.number) + " " + o.name + ":";
    if (o.values.empty()) {
        line += " " + std::to_string(o.low) + ".." + std::to_string(o.high) + " (" + o.range_meaning + ")";
    } else {
        for (size_t i = 0; i < o.values.size(); ++i) {
            const OptionValue& v = o.values[i];
            line += (i ? "; " : " ") + std::to_string(v.value) + (v.name.empty() ? "" : " " + v.name) + " (" +
                    v.meaning + ")";
        }
        // The upper limit is mentioned only when it is below 65535, so print-mode of pclcolour
        // says "up to 255" and dither names no limit.
        if (o.larger_as)
            line += "; any larger value" +
                    (o.larger_up_to == 65535 ? std::string() : " up to " + std::to_string(o.larger_up_to)) + " as " +
                    std::to_string(*o.larger_as);
    }
    if (o.default_value) {
        line += "; default " + std::to_string(*o.default_value);
        for (const OptionValue& v : o.values)
            if (v.value == *o.default_value && !v.name.empty()) line += " (" + v.name + ")";
    } else {
        line += "; default " + o.default_note;
    }
    if (o.required) line += "; required";
    return line;
}

// A default starting with "(" is a remark, such as "(empty)", and is printed as it stands. Other
// defaults are real text and get quotes, so the spool directory shows as "\".
std::string describe(const StringOption& s) {
    return "string option " + std::to_string(s.id) + " " + s.name + ": " + s.meaning + "; default " +
           (s.default_text.empty() || s.default_text[0] != '(' ? "\"" + s.default_text + "\"" : s.default_text);
}

// Turns one N=V setting into an Option, or throws with a message that shows what would have been
// accepted. N must be a number from the table; V may be a value's name or a number.
Option checked_option(const ModuleOptions& table, const std::string& text) {
    const auto [number_text, value_text] = split_setting(text);
    const std::optional<int16_t> number = parse_option_number(number_text);
    // An unreadable number and one not in the table end in the same null, and so in the same
    // message.
    const ModuleOption* o = number ? table.option(*number) : nullptr;
    if (!o) {
        std::string numbers;
        for (const ModuleOption& x : table.options) numbers += (numbers.empty() ? "" : ", ") + std::to_string(x.number);
        throw OptionError("--option " + text + ": " + table.deliverable + " has no option " + number_text +
                          " (its options: " + numbers + "; see --options)");
    }
    // Names go first, then numbers. For speed, 1=9600baud finds value 0, while 1=9600 is read as
    // the number 9600 and refused as out of range.
    if (const OptionValue* named = o->value_named(value_text)) return {false, o->number, named->value, ""};
    const std::optional<uint16_t> value = parse_number(value_text);
    if (!value)
        throw OptionError("--option " + text + ": '" + value_text + "' is neither a number nor a value's name; " +
                          describe(*o));
    if (!o->valid(*value)) throw OptionError("--option " + text + ": " + value_text + " is out of range; " + describe(*o));
    return {false, o->number, *value, ""};
}

// Needs no table, so it serves for numbers and values that checked_option() would refuse. Value
// names are not understood here.
Option raw_option(const std::string& text) {
    const auto [number_text, value_text] = split_setting(text);
    const std::optional<int16_t> number = parse_option_number(number_text);
    std::optional<uint16_t> value = parse_number(value_text);
    if (!value && !value_text.empty() && value_text[0] == '-') {
        const std::optional<int16_t> negative = parse_option_number(value_text);
        // A negative value is sent as its 16-bit pattern: "-1" becomes 65535 and "-32768" becomes
        // 32768. Positive values were already read above, up to 65535.
        if (negative) value = uint16_t(*negative);
    }
    if (!number || !value) throw OptionError("--raw-option " + text + ": N and V must be 16-bit numbers");
    return {false, *number, *value, ""};
}

// Status 0 is never looked up, so success prints as "status 0" without a meaning. The same plain
// form is used when there is no table or no entry.
std::string status_text(const std::optional<ModuleOptions>& table, uint16_t status) {
    const std::string meaning = table && status ? table->status_meaning(status) : "";
    return "status " + std::to_string(status) + (meaning.empty() ? "" : " (" + meaning + ")");
}

// Shows both statuses even if one is 0, so the reader can tell whether the open or the close
// failed.
std::string job_statuses(const std::optional<ModuleOptions>& table, uint16_t open, uint16_t close) {
    return "open " + status_text(table, open) + ", close " + status_text(table, close);
}

}  // namespace host
