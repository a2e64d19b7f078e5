/*
 * Puts a recorder model on the port that the job's option 0 selects and hands back what the model
 * received. for_module chooses the host class, and attach creates its device; until then, or when
 * no valid port was chosen, bytes and exposures come back empty. One class takes finished
 * exposures from its device, the other decodes them from the device's recorded events.
 * write_exposure_pictures then turns a single exposure into image files.
 */
#include "film_recorders.h"

#include <fstream>
#include <stdexcept>

#include "emulator/dpalette_device.h"
#include "emulator/port_recorder_device.h"
#include "host/decoders/port_recorder_decoder.h"
#include "host/png_image.h"

namespace host {
namespace {
// The option's last value in the job, if it was given.
std::optional<uint16_t> option_value(const PageFile& job, int16_t number) {
    // An empty result means the option was not given, which differs from a given value of 0. A
    // string option with the same number is ignored.
    std::optional<uint16_t> v;
    for (const Option& o : job.options)
        if (!o.is_string && o.number == number) v = o.value;
    return v;
}

class DpaletteHost : public FilmRecorderHost {
public:
    void attach(emu::DriverSession& session, const PageFile& job, const FilmRecorderSettings& s) override {
        static const uint16_t LPT_BASES[3] = {0x378, 0x278, 0x3BC};
        const std::optional<uint16_t> port = option_value(job, 0);
        // This check also keeps the table index in range; a missing or larger value leaves device_
        // empty, which the other methods test for.
        if (!port || *port > 2) return;
        device_ = std::make_unique<emu::DpaletteDevice>(session.machine(), session.clock(), session.bios_data(),
                                                        *port + 1, LPT_BASES[*port]);
        device_->set_camera_code(s.camera_code);
        device_->set_film_aspect(uint8_t(s.aspect_a), uint8_t(s.aspect_b));
        if (s.notice) device_->set_is_replies({"\x04", "\x01"});
    }
    std::vector<uint8_t> bytes() const override { return device_ ? device_->bytes() : std::vector<uint8_t>{}; }
    std::vector<emu::FilmExposure> exposures() const override {
        if (!device_) return {};
        // One recorded problem is enough to withhold the exposures, and the first is the one
        // reported. bytes() makes no such check, so the raw bytes stay available for diagnosis.
        if (!device_->problems().empty()) throw std::runtime_error("recorder: " + device_->problems().front());
        return device_->exposures();
    }

private:
    std::unique_ptr<emu::DpaletteDevice> device_;
};

class PortRecorderHost : public FilmRecorderHost {
public:
    void attach(emu::DriverSession& session, const PageFile& job, const FilmRecorderSettings&) override {
        // The order differs from DpaletteHost's table: value 0 means 0x3BC here but 0x378 there,
        // so the two tables cannot be shared.
        static const uint16_t BASES[5] = {0x3BC, 0x378, 0x278, 0x3F8, 0x2F8};
        const std::optional<uint16_t> port = option_value(job, 0);
        if (!port || *port > 4) return;
        device_ = std::make_unique<emu::PortRecorderDevice>(session.machine(), session.clock(), BASES[*port]);
    }
    std::vector<uint8_t> bytes() const override { return device_ ? device_->bytes() : std::vector<uint8_t>{}; }
    std::vector<emu::FilmExposure> exposures() const override {
        // The events are decoded anew on every call; nothing is cached.
        return device_ ? decoders::decode_port_recorder(device_->events()).exposures : std::vector<emu::FilmExposure>{};
    }

private:
    std::unique_ptr<emu::PortRecorderDevice> device_;
};
}  // namespace

std::unique_ptr<FilmRecorderHost> FilmRecorderHost::for_module(const std::string& deliverable) {
    if (deliverable == "dpalette") return std::make_unique<DpaletteHost>();
    if (deliverable == "filmrec") return std::make_unique<PortRecorderHost>();
    return nullptr;
}

// True means the argument was consumed, false that the caller should try it elsewhere with s
// unchanged. std::stoi throws on text that does not start with a number.
bool FilmRecorderHost::parse_option(const std::string& name, const std::string& value, FilmRecorderSettings& s) {
    if (name == "--camera-code") {
        // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8 and 10 is 10.
        s.camera_code = std::stoi(value, nullptr, 0);
    } else if (name == "--film-aspect") {
        const size_t colon = value.find(':');
        if (colon == std::string::npos) throw std::runtime_error("--film-aspect takes A:B");
        s.aspect_a = std::stoi(value.substr(0, colon));
        s.aspect_b = std::stoi(value.substr(colon + 1));
    } else {
        return false;
    }
    return true;
}

const char* FilmRecorderHost::usage() {
    return "  dpalette and filmrec drive a model of their recorder on the port option 0\n"
           "  chooses; -o gets every byte the recorder took, --printed a PPM and a\n"
           "  PNG per exposure. dpalette reads dpalette.cfg from drive C: (see --spool-dir);\n"
           "  its recorder answers --camera-code N (default 0), --film-aspect A:B\n"
           "  (default 3:2) and, with --notice, raises a notice after an exposure.\n";
}

void write_exposure_pictures(const emu::FilmExposure& e, const std::string& stem) {
    std::vector<uint8_t> rgb;
    // A negative height would turn into a huge size_t, so it counts as 0 here; the row loop then
    // adds nothing.
    rgb.reserve(size_t(e.width) * size_t(e.height > 0 ? e.height : 0) * 3);
    // Pixels go row by row with their three passes side by side, so pixel x of a row starts at
    // byte 3 * (row * width + x).
    for (int row = 0; row < e.height; ++row)
        for (int x = 0; x < e.width; ++x)
            for (int pass = 0; pass < 3; ++pass) rgb.push_back(e.at(pass, x, row));
    write_ppm(stem + ".ppm", e.width, e.height, rgb);
    write_png(stem + ".png", e.width, e.height, rgb);
}

}  // namespace host
