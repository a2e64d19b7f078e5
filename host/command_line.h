// drvhost's command line: every flag and its value, checked before anything runs,
// so that a mistake is named in one line instead of surfacing mid-job.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "film_recorders.h"
#include "page_file.h"
#include "screen_camera_job.h"
#include "shapecut.h"

namespace host {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::string module, pages, output, images_prefix, map_path;
    std::string spool_dir, printed_prefix, dos_job_path;
    ClipperSettings clipper;
    uint16_t paragraph = 0;
    int preview_dpi = 100;        // --dpi: PostScript pages rendered for --printed
    std::vector<Option> options;  // --option (checked against the module's table) and --raw-option, in order
    ScreenCameraSetup camera_setup;
    FilmRecorderSettings film_settings;
    bool help = false;
    bool list_options = false;  // --options: only list the module's options
};

// Throws UsageError for a malformed command line or a module file that is not an
// image, and OptionError (module_options.h) for an --option the module's table
// refuses.
CommandLine parse_command_line(const std::vector<std::string>& args);

// A module image must start with "MZ"; a page file given first and the image
// second is said to be swapped. Throws UsageError.
void check_module_image(const std::string& module, const std::string& pages);

std::string usage_text();

}  // namespace host
