// A Digital Palette film recorder on a parallel port of the emulated PC: data
// at base + 0, status at base + 1 (ERROR, SLCT, PE, ACK, BUSY), control at
// base + 2 (a byte is taken on the strobe 05h, 04h). It parses the command
// frames it takes (lone ESC bytes of a parser flush included), answers queries
// bit by bit on PE through SM requests, raises the errors a test injects, and
// unpacks the LE rows into the planes of each exposure.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bios.h"
#include "bios_data_area.h"
#include "film_exposure.h"
#include "machine.h"

namespace emu {

class DpaletteDevice {
public:
    struct Frame {
        std::string letters;
        std::vector<uint8_t> data;
    };
    struct InjectedError {
        std::string after;  // letters of the command that raises it
        int occurrence = 1;  // the nth such command
        std::string text;    // what IE then answers
        bool film_end = false;  // PE set with ERROR
    };

    // Attaches to LPT lpt_number at base and lists the port in the BIOS table.
    DpaletteDevice(Machine& m, BiosClock& clock, BiosDataArea& bios, int lpt_number, uint16_t base);

    // Switchable faults.
    void set_online(bool on) { online_ = on; }              // SLCT
    void set_busy_forever(bool on) { busy_forever_ = on; }  // never ready
    void set_busy_reads_after_strobe(int n) { busy_after_strobe_ = n; }
    void set_error(bool active, bool film_end = false);      // ERROR now
    void inject_error(InjectedError e) { injected_.push_back(std::move(e)); }
    void set_error_clear_reads(int n) { error_clear_reads_ = n; }  // after CE or RE
    void set_replies_without_nul(bool on) { no_nul_ = on; }
    void set_pe_before_first_strobe(bool on) { pe_idle_ = on; }

    // Scripted replies (texts without their NUL).
    void set_io_reply(std::string r) { io_reply_ = std::move(r); }
    void set_camera_code(int code) { ic_reply_ = std::string(1, char(0x80 + code)); }
    void set_ic_reply(std::string r) { ic_reply_ = std::move(r); }
    void set_film_aspect(uint8_t a, uint8_t b);
    void set_ia_reply(std::string r) { ia_reply_ = std::move(r); }
    void set_if_reply(std::string r) { if_reply_ = std::move(r); }
    // IS answers, one per query; the last one repeats.
    void set_is_replies(std::vector<std::string> r) { is_replies_ = std::move(r); }

    // What was taken.
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::vector<Frame>& frames() const { return frames_; }
    std::vector<std::string> commands() const;  // the letters of every frame
    int lone_escapes() const { return lone_escapes_; }
    const std::vector<FilmExposure>& exposures() const { return exposures_; }
    const FilmExposure& current_exposure() const { return exposure_; }  // the one being exposed
    const std::vector<std::string>& problems() const { return problems_; }
    uint64_t status_reads() const { return status_reads_; }
    uint64_t port_accesses() const { return port_accesses_; }
    int is_queries() const { return is_queries_; }
    void clear_record();

private:
    uint8_t status();
    void control(uint8_t v);
    void take(uint8_t b);
    void frame_done();
    void unpack_row(const std::vector<uint8_t>& data);
    void problem(const std::string& what) { problems_.push_back(what); }

    BiosClock& clock_;
    uint8_t data_ = 0, control_ = 0x0C;
    bool online_ = true, busy_forever_ = false, no_nul_ = false, pe_idle_ = false;
    int busy_after_strobe_ = 0, busy_left_ = 0;
    bool error_ = false, film_end_ = false;
    int error_clear_reads_ = 3, error_clearing_ = -1;
    bool pe_ = false;
    std::vector<InjectedError> injected_;

    // Frame parser.
    std::vector<uint8_t> header_;
    Frame current_;
    size_t data_left_ = 0;
    bool in_data_ = false;

    // Replies.
    std::string io_reply_ = "DP", ic_reply_ = "\x80", ia_reply_ = "\x03\x02", if_reply_ = "OK*";
    std::vector<std::string> is_replies_{"\x01"};
    std::string pending_reply_;
    size_t reply_pos_ = 0;
    uint8_t reply_char_ = 0;
    int is_queries_ = 0;

    // Exposures.
    int width_ = 0, height_ = 0, pass_ = 0;
    bool exposing_ = false, started_ = false;
    std::map<std::string, int> counts_;
    std::string error_reply_ = " DEVICE FAULT";
    FilmExposure exposure_;
    std::vector<FilmExposure> exposures_;

    std::vector<uint8_t> bytes_;
    std::vector<Frame> frames_;
    std::vector<std::string> problems_;
    int lone_escapes_ = 0;
    uint64_t status_reads_ = 0, port_accesses_ = 0;
};

}  // namespace emu
