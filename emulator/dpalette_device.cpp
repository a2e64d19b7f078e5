/*
 * Bytes latched at the data port enter a frame parser when the strobe is released, and a finished
 * frame changes the recorder's state, queues a reply or adds a row to the exposure. A reply goes
 * back bit by bit: an SM frame picks the next character, its data bytes pick the bit, and the next
 * status read shows it on PE. Status reads also serve as the device's time, because the busy and
 * error-clearing countdowns step there.
 */
#include "dpalette_device.h"

#include <algorithm>
#include <map>

namespace emu {
namespace {
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t STATUS_ERROR = 0x08, STATUS_SLCT = 0x10, STATUS_PE = 0x20, STATUS_READY = 0xC0;
}  // namespace

DpaletteDevice::DpaletteDevice(Machine& m, BiosClock& clock, BiosDataArea& bios, int lpt_number, uint16_t base)
    : clock_(clock) {
    if (lpt_number >= 1 && lpt_number <= 3) bios.set_lpt_base(lpt_number, base);
    // The port handlers capture this, so the device must stay at its address while the machine can
    // run them.
    m.on_port_out(base, [this](uint16_t, uint8_t v) {
        ++port_accesses_;
        data_ = v;
    });
    m.on_port_in(base, [this](uint16_t) {
        ++port_accesses_;
        return data_;
    });
    m.on_port_in(uint16_t(base + 1), [this](uint16_t) { return status(); });
    m.on_port_out(uint16_t(base + 2), [this](uint16_t, uint8_t v) {
        ++port_accesses_;
        control(v);
    });
    m.on_port_in(uint16_t(base + 2), [this](uint16_t) {
        ++port_accesses_;
        return control_;
    });
}

void DpaletteDevice::set_film_aspect(uint8_t a, uint8_t b) { ia_reply_ = std::string{char(a), char(b)}; }

// Drops a running countdown too, so an error raised while an earlier one is clearing stays until
// the next CE or RE or an explicit reset.
void DpaletteDevice::set_error(bool active, bool film_end) {
    error_ = active;
    film_end_ = active && film_end;
    error_clearing_ = -1;
}

std::vector<std::string> DpaletteDevice::commands() const {
    std::vector<std::string> c;
    for (const Frame& f : frames_) c.push_back(f.letters);
    return c;
}

void DpaletteDevice::clear_record() {
    bytes_.clear();
    frames_.clear();
    problems_.clear();
    lone_escapes_ = 0;
    status_reads_ = port_accesses_ = 0;
    // This also indexes the scripted IS replies, so clearing restarts that script; counts_ is
    // kept, and injected occurrences go on counting from the start of the session.
    is_queries_ = 0;
}

uint8_t DpaletteDevice::status() {
    ++port_accesses_;
    ++status_reads_;
    clock_.device_polled();
    // With a count of 3, three reads still show the error and the fourth clears it; -1 means no
    // countdown.
    if (error_clearing_ >= 0 && error_clearing_-- == 0) set_error(false);
    if (!online_) return 0;
    uint8_t s = STATUS_SLCT;
    if (!busy_forever_) {
        if (busy_left_ > 0) --busy_left_;
        else s |= STATUS_READY;
    }
    // ERROR is active low: the bit is set while there is no error. During an error PE reports the
    // film end and hides the reply bit.
    if (!error_) s |= STATUS_ERROR;
    if (error_ ? film_end_ : pe_) s |= STATUS_PE;
    return s;
}

void DpaletteDevice::control(uint8_t v) {
    // Only the fall of bit 0 takes a byte: 05h then 04h takes one, a second 04h takes none. The
    // data must be on the port before the release.
    const bool released = (control_ & 1) && !(v & 1);
    control_ = v;
    if (released) take(data_);
}

void DpaletteDevice::take(uint8_t b) {
    bytes_.push_back(b);
    busy_left_ = busy_after_strobe_;
    if (in_data_) {
        // The low three bits select the reply bit: for 'D' (44h), data byte 2 raises PE and data
        // byte 3 lowers it.
        if (current_.letters == "SM") pe_ = (reply_char_ >> (b & 7)) & 1;
        current_.data.push_back(b);
        if (--data_left_ == 0) frame_done();
        return;
    }
    header_.push_back(b);
    if (header_.size() == 1 && b != ESC) {
        problem("byte " + std::to_string(b) + " outside a frame");
        header_.clear();
    } else if (header_.size() == 2 && b == ESC) {
        ++lone_escapes_;  // the ESC before stood alone: a parser flush
        // The remaining ESC can still open a frame, so ESC ESC H R parses as HR.
        header_.pop_back();
    } else if ((header_.size() == 2 || header_.size() == 3) && (b < 'A' || b > 'Z')) {
        problem("frame letter " + std::to_string(b));
        header_.clear();
    } else if (header_.size() == 5) {
        // The length is little-endian: ESC H R 02h 00h announces two data bytes.
        current_ = {std::string{char(header_[1]), char(header_[2])}, {}};
        data_left_ = size_t(header_[3] | header_[4] << 8);
        header_.clear();
        if (current_.letters == "SM") {
            // The next reply character; PE shows its bits from the first strobe on.
            if (reply_pos_ < pending_reply_.size()) reply_char_ = uint8_t(pending_reply_[reply_pos_++]);
            else reply_char_ = no_nul_ ? 'X' : 0;
            pe_ = pe_idle_;
        }
        // An empty frame must finish here, since the data path decrements the count before testing
        // it and would wrap below zero.
        if (data_left_ == 0) frame_done();
        else in_data_ = true;
    }
}

void DpaletteDevice::frame_done() {
    in_data_ = false;
    frames_.push_back(current_);
    const std::string& c = current_.letters;
    const std::vector<uint8_t>& d = current_.data;
    auto word = [&](size_t i) { return d.size() >= i + 2 ? int(d[i] | d[i + 1] << 8) : 0; };
    auto reply = [&](const std::string& text) {
        pending_reply_ = text;
        reply_pos_ = 0;
    };
    if (c == "CE" || c == "RE") {
        if (error_) error_clearing_ = error_clear_reads_;
        if (c == "RE") exposing_ = false;
    } else if (c == "IE") {
        reply(error_reply_);
    } else if (c == "IO") {
        reply(io_reply_);
    } else if (c == "IS") {
        // With two scripted replies, the queries get the first, the second, then the second again.
        reply(is_replies_.empty() ? std::string() : is_replies_[std::min(size_t(is_queries_), is_replies_.size() - 1)]);
        ++is_queries_;
    } else if (c == "IC") {
        reply(ic_reply_);
    } else if (c == "IA") {
        reply(ia_reply_);
    } else if (c == "IF") {
        reply(if_reply_);
    } else if (c == "FN") {
        exposing_ = true;
        started_ = false;
    } else if (c == "HR") {
        width_ = word(0);
    } else if (c == "VR") {
        height_ = word(0);
    } else if (c == "EC") {
        if (!exposing_) problem("EC outside an exposure");
        // Only the first EC sizes and blanks the planes, so HR and VR must come before it; later
        // ECs just switch the pass.
        if (!started_) exposure_.start(width_, height_);
        started_ = true;
        pass_ = d.empty() ? 0 : d[0];
        if (pass_ > 2) problem("EC pass " + std::to_string(pass_));
    } else if (c == "LE") {
        unpack_row(d);
    } else if (c == "TE") {
        if (started_) exposures_.push_back(exposure_);
        exposing_ = started_ = false;
    }
    ++counts_[c];
    // Runs after the command's own effect and count, so occurrence 1 fires on the first such
    // frame. At most one error fires per frame.
    for (auto it = injected_.begin(); it != injected_.end(); ++it) {
        if (it->after == c && counts_[c] == it->occurrence) {
            set_error(true, it->film_end);
            error_reply_ = it->text;
            injected_.erase(it);
            break;
        }
    }
}

// Control bytes 0..127 copy c + 1 literals, 129..255 repeat the next byte c - 127 times. After the
// row number, 01 0A 14 82 07 gives 0A 14 07 07 07. Pixels gather in a local list, so a row that
// fails a check leaves the planes untouched.
void DpaletteDevice::unpack_row(const std::vector<uint8_t>& d) {
    if (d.size() < 2) return problem("LE without a row number");
    const int row = d[0] | d[1] << 8;
    std::vector<uint8_t> pixels;
    for (size_t i = 2; i < d.size();) {
        const uint8_t c = d[i++];
        if (c == 128) return problem("control byte 128 in row " + std::to_string(row));
        if (c < 128) {
            for (int k = 0; k <= c; ++k) {
                if (i >= d.size()) return problem("literal run past the end of row " + std::to_string(row));
                pixels.push_back(d[i++]);
            }
        } else {
            if (i >= d.size()) return problem("repeat run past the end of row " + std::to_string(row));
            pixels.insert(pixels.end(), size_t(c - 127), d[i++]);
        }
    }
    if (!started_) return problem("LE before EC");
    if (int(pixels.size()) != width_)
        return problem("row " + std::to_string(row) + " unpacks to " + std::to_string(pixels.size()) + " bytes");
    if (row < 0 || row >= height_) return problem("row " + std::to_string(row) + " beyond the announced height");
    std::copy(pixels.begin(), pixels.end(), exposure_.planes[size_t(pass_)].begin() + ptrdiff_t(row) * width_);
    ++exposure_.rows_received[size_t(pass_)];
}

}  // namespace emu
