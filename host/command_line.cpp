/*
 * Turns the argument list into a filled CommandLine, or throws with a message that names the flag
 * and its value. The arguments are walked once: flags fill the result directly, while module
 * options and positional arguments are set aside. After the walk the positionals become the module
 * and page paths, and the module's first bytes are checked. The options come last, because the
 * table they are checked against is found through the module. Help and option listing return
 * early, before the later requirements apply.
 */
#include "command_line.h"

#include <fstream>

#include "module_options.h"

namespace host {
namespace {
// The readable flag is taken after the open and before the read, since a read that comes up short
// also puts the stream in a failed state. A file of one byte is therefore readable but no image,
// and the caller can give a different message for each case.
bool starts_with_mz(const std::string& path, bool& readable) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {0, 0};
    readable = bool(in);
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Base 0 lets the text choose its radix: 0x10 is 16 and 010 is 8. The count of characters used
// must cover the whole text, so 12abc is refused, and a leading minus is refused explicitly
// because stoul would wrap it to a large positive value. The upper bound must stay within 65535
// for the final cast to keep the value.
uint16_t number_of(const std::string& flag, const std::string& text, unsigned long high) {
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        // A failed conversion is folded into the check below, so that text without digits and text
        // out of range get the same message.
        used = 0;
    }
    if (used == 0 || used != text.size() || text[0] == '-' || v > high)
        throw UsageError(flag + " " + text + ": not a number of 0.." + std::to_string(high));
    return uint16_t(v);
}
}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine c;
    // These wait until the walk is over, because the module image may stand after its options on
    // the command line.
    std::vector<std::pair<bool, std::string>> settings;  // (checked, N=V) in command-line order
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string given;  // the flag's value, for the message when its own parser refuses it
        // Moves the loop index on to the value, so the walk doesn't see it again as an argument.
        // The reference to the flag stays bound to the flag's own element, which keeps the
        // messages right after the index has moved.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return given = args[++i];
        };
        try {
            if (a == "-o" || a == "--output") {
                c.output = value();
            } else if (a == "--option" || a == "--raw-option") {
                const std::string v = value();
                if (v.find('=') == std::string::npos) throw UsageError(a + " " + v + ": wants N=V");
                settings.push_back({a == "--option", v});
            } else if (a == "--options") {
                c.list_options = true;
            } else if (a == "--page-images") {
                c.images_prefix = value();
            } else if (a == "--map") {
                c.map_path = value();
            } else if (a == "--printed") {
                c.printed_prefix = value();
            } else if (a == "--dpi") {
                const std::string v = value();
                c.preview_dpi = number_of(a, v, 2400);
                // The shared number check accepts 0, so a zero resolution needs its own refusal.
                if (c.preview_dpi == 0) throw UsageError("--dpi " + v + ": the resolution must be 1 or more");
            } else if (a == "--clipper") {
                const std::string v = value();
                const auto s = parse_clipper_settings(v);
                if (!s) throw UsageError("--clipper " + v + ": no such clipper mode");
                c.clipper = *s;
            } else if (a == "--dos-job") {
                c.dos_job_path = value();
            } else if (a == "--spool-dir") {
                c.spool_dir = value();
            } else if (a == "--camera-port") {
                const std::string v = value();
                const uint16_t port = number_of(a, v, 65535);
                if (port != 1 && port != 2) throw UsageError("--camera-port " + v + ": COM1 or COM2 is 1 or 2");
                // Stored counting from zero: COM1 becomes 0 and COM2 becomes 1.
                c.camera_setup.port = port - 1;
            } else if (a == "--key") {
                c.camera_setup.keys.push_back(parse_key(value()));
            } else if (a == "--camera-reply") {
                c.camera_setup.replies.insert(parse_camera_reply(value()));
            } else if (a == "--paragraph") {
                c.paragraph = number_of(a, value(), 0xFFFF);
            } else if (a == "--notice") {
                c.film_settings.notice = true;
            } else if (a == "--camera-code" || a == "--film-aspect") {
                FilmRecorderHost::parse_option(a, value(), c.film_settings);
            } else if (a == "-h" || a == "--help") {
                // A lone dash is too short to count as a flag and is kept as a positional
                // argument.
                c.help = true;
            } else if (a.size() > 1 && a[0] == '-') {
                throw UsageError("unknown flag " + a);
            } else {
                positional.push_back(a);
            }
        } catch (const UsageError&) {
            // Must stand first: UsageError is itself a std::exception, and the last handler would
            // wrap its finished message in a second flag and value.
            throw;
        } catch (const std::logic_error&) {  // std::stoi and its kin: not a number
            throw UsageError(a + " " + given + ": not a number");
        } catch (const std::exception& e) {  // a flag's own parser refused its value
            throw UsageError(a + " " + given + ": " + e.what());
        }
    }
    // Help wins over missing arguments, but a malformed flag anywhere on the line has already
    // thrown by now.
    if (c.help) return c;
    if (positional.empty()) throw UsageError("no module image given");
    c.module = positional[0];
    if (c.list_options) {
        if (positional.size() > 1) throw UsageError("--options takes only the module image, not " + positional[1]);
        // The empty page path turns off the test for swapped arguments, as there is no second file
        // to compare with.
        check_module_image(c.module, "");
        return c;
    }
    if (positional.size() < 2) throw UsageError("no page file given after " + c.module);
    if (positional.size() > 2) throw UsageError("unexpected argument " + positional[2]);
    c.pages = positional[1];
    if (c.output.empty()) throw UsageError("missing -o OUTPUT");
    check_module_image(c.module, c.pages);

    const std::string deliverable = deliverable_of(c.module);
    // A module without a table is an error only once a checked option asks for it; raw options
    // pass either way.
    const std::optional<ModuleOptions> table = module_options(deliverable);
    // Both kinds share one list, so a raw option given between two checked ones keeps its place in
    // the result.
    for (const auto& [checked, text] : settings) {
        if (!checked) {
            c.options.push_back(raw_option(text));
        } else if (!table) {
            throw OptionError("--option " + text + ": no option table for " + deliverable +
                              " (--raw-option N=V passes any setting unchecked)");
        } else {
            c.options.push_back(checked_option(*table, text));
        }
    }
    return c;
}

// The page file is opened only when the module fails the test, to tell a swap from a plain wrong
// file. An unreadable module is reported first, whatever the page file holds. If both files start
// with MZ, the check passes.
void check_module_image(const std::string& module, const std::string& pages) {
    bool readable = false;
    if (starts_with_mz(module, readable)) return;
    if (!readable) throw UsageError("cannot read the module image " + module);
    bool pages_readable = false;
    if (!pages.empty() && starts_with_mz(pages, pages_readable))
        throw UsageError("arguments swapped: " + pages + " is the module image and " + module +
                         " is not; the image comes first");
    throw UsageError(module + " is not a module image (no MZ header)");
}

// The film recorder part comes from FilmRecorderHost, the class that also parses --camera-code and
// --film-aspect above.
std::string usage_text() {
    return std::string(
               "usage: drvhost MODULE.drv PAGES.txt -o OUTPUT [--option N=V]... [--paragraph P]\n"
               "               [--page-images PREFIX [--map MODULE.map]]\n"
               "       drvhost --options MODULE.drv\n"
               "  Loads the module, applies the options (after those in the page file),\n"
               "  runs every page and writes the device stream to OUTPUT.\n"
               "  --options: the module's options, one a line: number, name, each value with\n"
               "  its meaning, the default. --option N=V is checked against them (V a number\n"
               "  or a value's name, e.g. --option 2=360x180); --raw-option N=V passes any\n"
               "  setting unchecked.\n"
               "  --spool-dir DIR: the directory that stands for drive C: (default: a\n"
               "  temporary one); the files the module created or wrote there are listed\n"
               "  at the end.\n"
               "  --page-images: a raster module's pages as its band buffer held them,\n"
               "  one PREFIX-N.png per rendering.\n"
               "  --printed PREFIX: a printer's stream decoded back into the dots it puts on paper, one\n"
               "  PREFIX-N.png of the whole sheet per printed page in square pixels at the stream's own\n"
               "  resolution; postscript rendered by Ghostscript at --dpi N (default 100); a plotter's HP-GL\n"
               "  as each copy's pen strokes in pen colours; a film recorder's frames as PPM and PNG. The\n"
               "  stream is written first: a preview that cannot be made is a warning and exit status 3.\n"
               "  --clipper MODE[,status=N]: how the stand-in for a plotter's clipping\n"
               "  program answers: reference (default), keep-file, keep-lines, retag-lines,\n"
               "  truncated-tail, zero-count, count-2501, count-5462, file-gone.\n"
               "  screenfilm: OUTPUT gets the camera's command log and --printed each\n"
               "  exposed frame; --camera-port 1|2 (COM1 default), --key K for the\n"
               "  operator prompts (esc, enter, a number or a character; repeatable),\n"
               "  --camera-reply LETTER=TEXT (TEXT none: no reply); init.err is read\n"
               "  from drive C:.\n"
               "  --dos-job FILE: also writes the job as a script for the DOS-side host\n"
               "  (DOSHOST.COM), to run the same calls in a real DOS.\n") +
           FilmRecorderHost::usage();
}

}  // namespace host
