// drvhost's side of the port-driven film recorders (dpalette, filmrec): the
// recorder model on the port the job's options choose, its answers from the
// command line, the bytes it took and the exposures it rebuilt.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/driver_session.h"
#include "emulator/film_exposure.h"
#include "page_file.h"

namespace host {

struct FilmRecorderSettings {
    int camera_code = 0;            // dpalette: IC answers 80h + this
    int aspect_a = 3, aspect_b = 2;  // dpalette: IA's film aspect
    bool notice = false;            // dpalette: IS raises a notice after the first exposure
};

class FilmRecorderHost {
public:
    // Nothing for a module that is not one of the port-driven recorders.
    static std::unique_ptr<FilmRecorderHost> for_module(const std::string& deliverable);
    virtual ~FilmRecorderHost() = default;

    // Consumes the recorder's own command-line options that take a value
    // (--camera-code N, --film-aspect A:B); false for any other argument. The
    // --notice flag, which takes none, is set by drvhost's own loop.
    static bool parse_option(const std::string& name, const std::string& value, FilmRecorderSettings& s);
    static const char* usage();

    // Attaches the model on the port the options choose (none: no device).
    virtual void attach(emu::DriverSession& session, const PageFile& job, const FilmRecorderSettings& s) = 0;
    virtual std::vector<uint8_t> bytes() const = 0;
    virtual std::vector<emu::FilmExposure> exposures() const = 0;
};

// An exposure as STEM.ppm (P6) and STEM.png: each pixel the three passes' values.
void write_exposure_pictures(const emu::FilmExposure& e, const std::string& stem);

}  // namespace host
