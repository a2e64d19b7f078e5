/*
 * Takes one page through a pen plotter module. run_plotter_page gathers the page's pens with
 * pens_of, then lets the first begin_band result choose the route: 2 replays the steps once per
 * pen pass, and other results except failure draw the page once and then answer end_band's
 * requests until it returns 0. Host and module talk through DriverInfo fields, so each field must
 * be written before the call that follows it. A page that cannot start closes the session first
 * and then throws JobAbandoned.
 */
#include "plotter_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace host {

bool is_pen_plotter(const DriverInfo& info) { return info.colour_model == PEN_PLOTTER_COLOUR_MODEL; }

// The hue byte is spread over six sectors of the colour circle, with f the position inside the
// sector; saturation and value above 100 count as 100. Hue 128 gives h = 3.0, sector 3 and f = 0,
// so at full saturation and value the row {p, q, v} yields 0, 255, 255.
std::array<uint8_t, 3> hsv_to_rgb(uint8_t hue, uint8_t saturation, uint8_t value) {
    const double h = hue * 6.0 / 256, s = std::min<int>(saturation, 100) / 100.0, v = std::min<int>(value, 100) / 100.0;
    const int sector = int(h) % 6;
    const double f = h - int(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    auto byte = [](double c) { return uint8_t(std::lround(c * 255)); };
    return {byte(rgb[sector][0]), byte(rgb[sector][1]), byte(rgb[sector][2])};
}

std::vector<std::array<uint8_t, 3>> pen_colours(emu::DriverSession& session) {
    const DriverInfo info = session.info();
    const int count = std::clamp<int>(info.colour_count, 0, 256);
    // A null far pointer means no palette: the list stays empty instead of being filled from
    // address 0.
    if (info.palette.segment == 0 && info.palette.offset == 0) return {};
    const std::vector<uint8_t> hsv =
        session.machine().read(emu::linear(info.palette.segment, info.palette.offset), size_t(count) * 3);
    std::vector<std::array<uint8_t, 3>> pens;
    // Three bytes per pen, in pen order, so a pen's number is its index in the result.
    for (int i = 0; i < count; ++i) pens.push_back(hsv_to_rgb(hsv[3 * i], hsv[3 * i + 1], hsv[3 * i + 2]));
    return pens;
}

namespace {

constexpr uint16_t BEGIN_PEN_PASSES = 2, BEGIN_FAILED = 1;
// END_CALL_AGAIN lies inside the warning range, so a range test must exclude it.
constexpr uint16_t END_RUN_COMMAND = 0x80, END_CALL_AGAIN = 0x42, END_WARNING_FIRST = 0x41, END_WARNING_LAST = 0x4A;
constexpr uint8_t NO_NEXT_PEN = 0xFF;

std::string warning_text(uint16_t result) {
    switch (result) {
        case 0x48: return "warning 8: primitives were dropped (too many points for the spool block)";
        case 0x49: return "warning 9: the clipping program reported status 3";
        case 0x4A: return "warning 10: the clipping program reported status 1 or 2";
        default: return "warning " + std::to_string(result - 0x40) + " from the module";
    }
}

// The command text at host_command: up to 256 bytes of module memory.
std::vector<uint8_t> host_command_bytes(emu::DriverSession& session) {
    const FarAddress a = session.info().host_command;
    const uint32_t at = emu::linear(a.segment, a.offset);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 256; ++i) {
        try {
            // Read byte by byte, so that a text close to the end of memory still yields the bytes
            // before the failing one.
            bytes.push_back(session.machine().read(at + i, 1)[0]);
        } catch (const std::exception&) {
            break;  // past the module's memory: the text has no end there
        }
        // The closing zero stays in the result; a text cut off at 256 bytes or at the end of
        // memory has none.
        if (bytes.back() == 0) break;
    }
    return bytes;
}

}  // namespace

// Clip and path-toggle calls do not count as drawing, so they add no pen to the page and run in
// every pen pass, whichever pen their step carries.
bool is_drawing(const HostStep& s) {
    return s.kind == HostStep::image ||
           (s.kind == HostStep::call && s.slot != slot::set_clip && s.slot != slot::toggle_path);
}
// On a plotter this field holds the pen number. run_plotter_page writes it itself and skips the
// page's own writes.
bool is_pen_write(const HostStep& s) {
    return s.kind == HostStep::info_write && s.offset == offsetof(DriverInfo, colour_green);
}

// The set keeps the pens in ascending order, which the search for the next pen relies on.
PenSteps pens_of(const std::vector<HostStep>& steps, int index) {
    PenSteps p;
    for (const HostStep& s : steps) {
        if (is_drawing(s)) p.used.insert(s.pen);
        if (s.kind == HostStep::call && s.slot == slot::set_clip && !s.before_band) {
            const std::array<int16_t, 4> w = {int16_t(s.words[0]), int16_t(s.words[1]), int16_t(s.words[2]),
                                              int16_t(s.words[3])};
            // Repeating the same window is accepted: 0, 0, 100, 100 twice passes, but 0, 0, 100,
            // 90 after it throws.
            if (p.clip && *p.clip != w)
                throw std::runtime_error("page " + std::to_string(index + 1) +
                                         ": a plotter page takes one clip window, this one has two different ones");
            p.clip = w;
        }
    }
    return p;
}

void run_plotter_page(emu::DriverSession& session, const PlotterPage& page, Clipper& clipper, JobResult& result) {
    const std::string name = "page " + std::to_string(page.index + 1);
    PenSteps pens;
    try {
        pens = pens_of(page.steps, page.index);
    } catch (const std::runtime_error& e) {
        // Nothing has been drawn yet; the session is closed first because JobAbandoned tells the
        // caller that this has been done.
        session.close(1);
        throw JobAbandoned(e.what());
    }
    // The clip window, set before each begin_band: the plot-area set-up at a
    // copy's first begin_band sends it.
    auto set_clip = [&] {
        for (const HostStep& s : page.steps)
            if (s.before_band) page.execute(s);
    };

    // Called after end_band, so the band limits are those the module left there.
    auto record = [&](uint16_t begin, uint16_t end) {
        const DriverInfo d = session.info();
        result.passes.push_back({page.index, d.band_top, d.band_bottom, begin, end});
    };
    auto begin = [&] {
        set_clip();
        const uint16_t r = session.begin_band();
        if (r == BEGIN_FAILED) {
            session.close(1);
            throw JobAbandoned(name + ": the plotter module could not start the page (begin_band 1: no spool file "
                                      "could be created); the job was abandoned");
        }
        return r;
    };
    // Counts from 0: with max_passes 5, calls 0 to 4 go ahead and the check before a sixth throws.
    auto too_many = [&](int passes) {
        if (passes >= page.max_passes)
            throw std::runtime_error(name + ": end_band still asks for more after " + std::to_string(passes) + " calls");
    };

    uint16_t first = begin();
    if (first == BEGIN_PEN_PASSES) {
        for (int pass = 0;; ++pass) {
            too_many(pass);
            // Pass 0 uses the begin_band already made to find the mode; later passes start their
            // own, clip window included.
            const uint16_t b = pass == 0 ? first : begin();
            // The pass's pen is read back from the module after begin_band, not assumed from what
            // was written before.
            const uint8_t pen = session.info().colour_green;
            for (const HostStep& s : page.steps) {
                if (s.before_band || is_pen_write(s)) continue;
                if (is_drawing(s) && s.pen != pen) continue;
                page.execute(s);
            }
            // The next higher pen in use, written before end_band so the module can find it there.
            // With pens 1, 3 and 5, pass pen 1 writes 3; pass pen 5 writes nothing.
            const auto next = pens.used.upper_bound(pen);
            if (next != pens.used.end())
                session.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), *next);
            const uint16_t e = session.end_band();
            record(b, e);
            if (e == 0) return;
            if (e != 1) throw std::runtime_error(name + ": unexpected end_band result " + std::to_string(e));
        }
    }

    // Spool mode: the page once, each primitive with its pen.
    int current = -1;
    for (const HostStep& s : page.steps) {
        if (s.before_band || is_pen_write(s)) continue;
        // The field is written only when the pen changes, and before the step that needs it.
        if (s.pen != current) {
            current = s.pen;
            session.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), uint8_t(current));
        }
        page.execute(s);
    }
    // Holds a clipping status only until the next end_band result that is not a run request.
    std::optional<int16_t> status;
    uint16_t b = first;
    for (int call = 0;; ++call) {
        too_many(call);
        const uint16_t e = session.end_band();
        record(b, e);
        // Only the first record carries begin_band's result; the later end_band calls have no
        // begin_band of their own.
        b = 0;
        if (e == 0) {
            // A 0 straight after the command ran, with a negative status or 4, means the page was
            // dropped and not finished.
            if (status && (*status < 0 || *status == 4))
                result.notices.push_back(name + ": dropped: the clipping program reported status " +
                                         std::to_string(*status));
            return;
        }
        const bool just_ran = e == END_RUN_COMMAND;
        if (just_ran) {
            status = clipper.run(host_command_bytes(session), session.dos());
            // The status goes back into DriverInfo before the loop calls end_band again.
            session.write_info_field<int16_t>(offsetof(DriverInfo, host_command_status), *status);
        } else if (e >= END_WARNING_FIRST && e <= END_WARNING_LAST && e != END_CALL_AGAIN) {
            result.notices.push_back(name + ": " + warning_text(e));
        } else if (e != END_CALL_AGAIN) {
            throw std::runtime_error(name + ": unexpected end_band result " + std::to_string(e));
        }
        // For example 0x80 with status 4, then 0, adds the dropped notice; if a warning or 0x42
        // comes in between, the status is cleared and the final 0 adds none.
        if (!just_ran && status) status.reset();  // a 0 now is the end of a plotted page
    }
}

}  // namespace host
