// PCL streams: parameterised escape sequences (ESC, a group, then values each
// ended by a parameter letter, the last one upper case), two-character escapes
// (ESC E, ESC % # A/B), raster rows at the cursor (plain or compression mode 2;
// one plane or three planes of light R, G, B), HP-GL/2 between ESC % # B and
// ESC % # A, NUL ignored, FF ending a page. The job settings (page size, copies,
// resolution, ...) are recorded as they stand after the stream.
//
// Three flavours: the raster printers' (rows from the left edge only, inside
// raster graphics, nothing else), the PCL5 printer's and the colour printer's.
// In the last two a row is cut at its raster width (*r#S, else the printable
// width of the paper at the resolution), and a row that decodes past it is
// malformed. Cursor positions are in 1/300 inch and kept on the page.
#include <cctype>
#include <span>

#include "host/decoders/decoders.h"
#include "host/decoders/hpgl2_renderer.h"
#include "host/decoders/stream_reader.h"

namespace decoders {
namespace {

enum class Flavour { raster_printer, pcl5, colour };

// Printable widths by page-size code, in dots of each printer's own resolution.
struct PrintableWidth {
    int code, dots;
};
const PrintableWidth PCL5_WIDTHS_300[] = {{2, 2400}, {3, 2400}, {26, 2338}};
const PrintableWidth COLOUR_WIDTHS_180[] = {{2, 1440}, {3, 1440}, {6, 1920}, {26, 1440}, {27, 1984}};

struct PclState {
    Flavour flavour;
    PrintedJob job;
    PrintedPage page;
    int resolution = 75;
    int cursor_x = 0, cursor_y = 0;  // page dots at the resolution
    bool raster = false;
    int raster_left = 0;
    int raster_width = 0;   // dots; 0 = the printable width
    int raster_height = 0;  // rows; 0 = no limit
    int raster_rows = 0;    // rows since the raster start
    int planes = 1;
    int compression = 0;
    bool opaque = false;    // *v1N: white source pixels cover what lies under them
    int page_size = 2;
    int copies = 1;  // sheets the printer prints of each page it ejects
    bool hpgl = false;
    Hpgl2Renderer hpgl2;
    std::vector<std::vector<uint8_t>> plane_rows;

    void form_feed() {
        page.copies = copies;
        job.pages.push_back(page);
        page.rows.clear();
        cursor_x = cursor_y = 0;
    }
    int width_dots() const {
        if (raster_width > 0) return raster_width;
        const bool colour = flavour == Flavour::colour;
        const int native = colour ? 180 : 300;
        const std::span<const PrintableWidth> widths =
            colour ? std::span<const PrintableWidth>(COLOUR_WIDTHS_180) : std::span<const PrintableWidth>(PCL5_WIDTHS_300);
        for (const PrintableWidth& w : widths)
            if (w.code == page_size) return w.dots * resolution / native;
        return 0;
    }
    int pcl_units_to_dots(int units) const { return units * resolution / 300; }
    void start_raster(int mode) {
        raster = true;
        raster_left = mode == 1 ? cursor_x : 0;
        raster_rows = 0;
        plane_rows.clear();
    }
    // ESC E: the printer's defaults again; the job's pages and settings stay.
    void reset() {
        end_raster();
        cursor_x = cursor_y = 0;
        planes = 1;
        compression = 0;
        opaque = false;
        page_size = 2;
        copies = 1;
        hpgl = false;
        hpgl2 = Hpgl2Renderer();
    }
    void end_raster() {
        raster = false;
        raster_width = raster_height = 0;
        plane_rows.clear();
    }
};

std::string command_name(uint8_t group_char, uint8_t group, uint8_t parameter) {
    return std::string(1, char(group_char)) + char(group) + char(std::toupper(parameter));
}

// One transferred row: mode 0 as sent, mode 2 decoded; fails past the width.
std::vector<uint8_t> row_bytes(PclState& s, StreamReader& in, int count, size_t at) {
    const uint8_t* data = in.take(size_t(count), "a raster row");
    const bool checked = s.flavour != Flavour::raster_printer;
    const size_t limit = size_t(s.width_dots() + 7) / 8;
    std::vector<uint8_t> row;
    if (s.compression == 0) {
        row.assign(data, data + count);
    } else {
        for (int i = 0; i < count;) {
            const size_t group = at + size_t(i);
            const uint8_t c = data[i++];
            if (c == 0x80) throw DecodeError(group, "mode-2 control byte 0x80");
            if (c < 0x80) {
                if (i + c + 1 > count) throw DecodeError(group, "mode-2 literal group runs past the row's data");
                row.insert(row.end(), data + i, data + i + c + 1);
                i += c + 1;
            } else {
                if (i >= count) throw DecodeError(group, "mode-2 run group without its byte");
                row.insert(row.end(), size_t(257 - c), data[i++]);
            }
            if (checked && row.size() > limit) throw DecodeError(group, "row decodes past its width");
        }
    }
    if (checked && row.size() > limit)
        throw DecodeError(at, "row of " + std::to_string(row.size()) + " bytes past its width of " +
                                  std::to_string(limit));
    return row;
}

// A finished row: one plane is ink where 1; three planes are light, a dot taking
// the inks of the colours whose light is off. Rows past the raster height drop.
void print_row(PclState& s) {
    const bool dropped = s.raster_height > 0 && s.raster_rows >= s.raster_height;
    ++s.raster_rows;
    if (!dropped) {
        const int width = s.flavour == Flavour::raster_printer ? -1 : s.width_dots();
        const int y = s.cursor_y;
        if (s.planes == 3) {
            for (int x = 0; x < width; ++x) {
                uint8_t ink = 0;
                for (int k = 0; k < 3; ++k) {
                    const std::vector<uint8_t>& r = s.plane_rows[size_t(k)];
                    const bool light = size_t(x / 8) < r.size() && (r[size_t(x / 8)] & (0x80 >> (x % 8)));
                    if (!light) ink |= ink_of_plane(k + 1);  // red -> cyan, green -> magenta, blue -> yellow
                }
                s.page.set(s.raster_left + x, y, ink);
            }
        } else {
            const std::vector<uint8_t>& r = s.plane_rows[0];
            const int dots = width < 0 ? int(r.size()) * 8 : width;
            for (int x = 0; x < dots; ++x) {
                const bool ink = size_t(x / 8) < r.size() && (r[size_t(x / 8)] & (0x80 >> (x % 8)));
                if (ink) s.page.put(s.raster_left + x, y, INK_K);
                else if (s.opaque) s.page.set(s.raster_left + x, y, 0);
            }
        }
    }
    s.plane_rows.clear();
    ++s.cursor_y;
}

void transfer(PclState& s, StreamReader& in, const std::string& name, int value, bool digits, bool last,
              size_t value_at) {
    if (!last) in.fail_last("raster transfer inside a combined sequence");
    if (!digits || value < 0) in.fail_last("raster transfer without its byte count");
    if (s.flavour == Flavour::colour && in.offset() - value_at != 4)
        in.fail_last("row byte count not of three digits");
    if (!s.raster) {
        // The raster printers start raster graphics themselves; the others
        // let a row start it at the left edge, as a printer does.
        if (s.flavour == Flavour::raster_printer) in.fail_last("raster transfer outside raster graphics");
        s.start_raster(0);
    }
    const bool plane = name == "*bV";
    if (plane && int(s.plane_rows.size()) + 1 >= s.planes) in.fail_last("more planes than the row has");
    s.plane_rows.push_back(row_bytes(s, in, value, in.offset()));
    if (!plane) {
        if (int(s.plane_rows.size()) != s.planes) in.fail_last("row ends before its last plane");
        print_row(s);
    }
}

void parameterised(PclState& s, StreamReader& in, uint8_t group_char) {
    const uint8_t group = in.next("an escape sequence");
    if (group < 0x60 || group > 0x7E) in.fail_last("escape sequence without a group letter");
    const bool full = s.flavour != Flavour::raster_printer;
    for (;;) {
        int value = 0;
        bool negative = false, signed_value = false, digits = false;
        const size_t value_at = in.offset();
        uint8_t c = in.next("a parameter");
        if (c == '+' || c == '-') {
            negative = c == '-';
            signed_value = true;
            c = in.next("a parameter");
        }
        while (c >= '0' && c <= '9') {
            digits = true;
            value = value * 10 + (c - '0');
            if (value > 32767) in.fail_last("parameter value out of range");
            c = in.next("a parameter");
        }
        if (negative) value = -value;
        const bool last = c >= 0x40 && c <= 0x5E;
        if (!last && !(c >= 0x60 && c <= 0x7E)) in.fail_last("parameter without its letter");
        const std::string name = command_name(group_char, group, c);
        auto known = [&](std::initializer_list<int> values, const char* what) {
            for (int v : values)
                if (v == value) return;
            in.fail_last(std::string(what) + " " + std::to_string(value));
        };
        if (name == "*rB" || (full && name == "*rC")) {
            s.end_raster();
            if (name == "*rC") s.compression = 0;
        } else if (name == "*rA") {
            if (!full && value != 0) in.fail_last("raster start other than at the left edge");
            known({0, 1}, "raster start mode");
            s.start_raster(value);
        } else if (name == "*rS") {
            s.job.settings["raster_width"] = value;
            if (full) s.raster_width = value;
        } else if (full && name == "*rT") {
            s.job.settings["raster_height"] = value;
            s.raster_height = value;
        } else if (full && name == "*rF") {
            known({0}, "raster presentation");
        } else if (full && name == "*rU") {
            known({1, 3}, "planes");
            s.planes = value;
            s.job.settings["planes"] = value;
        } else if (full && name == "*bM") {
            known({0, 2}, "compression mode");
            s.compression = value;
            s.job.settings["compression"] = value;
        } else if (name == "*tR") {
            if (value <= 0) in.fail_last("resolution");
            s.job.settings["resolution"] = value;
            s.resolution = value;
            s.page.x_units_per_inch = s.page.y_units_per_inch = value;
        } else if (name == "*bW" || (full && name == "*bV")) {
            transfer(s, in, name, value, digits, last, value_at);
        } else if (full && (name == "*pX" || name == "*pY")) {
            int& at = name == "*pX" ? s.cursor_x : s.cursor_y;
            const int dots = s.pcl_units_to_dots(value);
            at = signed_value ? at + dots : dots;
            if (at < 0) at = 0;  // the cursor stays on the page
        } else if (full && (name == "*vN" || name == "*vO")) {
            known({0, 1}, "transparency mode");
            if (name == "*vN") s.opaque = value == 1;
            s.job.settings[name == "*vN" ? "source_transparency" : "pattern_transparency"] = value;
        } else if (name == "&lD") {
            s.job.settings["lines_per_inch"] = value;
        } else if (name == "&lP") {
            s.job.settings["page_length"] = value;
        } else if (name == "&lA") {
            s.job.settings["page_size"] = value;
            s.page_size = value;
        } else if (name == "&lX") {
            s.job.settings["copies"] = value;
            s.copies = value;
        } else if (full && name == "&lO") {
            known({0}, "orientation");
            s.job.settings["orientation"] = value;
        } else if (full && name == "&lE") {
            s.job.settings["top_margin"] = value;
        } else if (full && name == "&lH") {
            s.job.settings["paper_source"] = value;
        } else if (full && name == "&kW") {
            s.job.settings["print_mode"] = value;
        } else {
            in.fail_last("unknown command ESC " + name);
        }
        if (last) break;
    }
}

// ESC % # A (to PCL: 0 = the previous cursor, 1 = the pen position) and
// ESC % # B (to HP-GL/2).
void language_switch(PclState& s, StreamReader& in) {
    int value = 0;
    uint8_t c = in.next("a language switch");
    if (c == '-') in.fail_last("language switch value");
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        c = in.next("a language switch");
    }
    if (c == 'B') {
        if (value != 0) in.fail_last("HP-GL/2 entry other than with its own pen position");
        s.hpgl = true;
    } else if (c == 'A') {
        if (value != 0 && value != 1) in.fail_last("PCL entry mode");
        if (!s.hpgl) in.fail_last("PCL entry outside HP-GL/2");
        if (value == 1 && s.hpgl2.has_frame()) {
            s.cursor_x = std::max(0, s.hpgl2.pen_page_x());
            s.cursor_y = std::max(0, s.hpgl2.pen_page_y());
        }
        s.hpgl = false;
    } else {
        in.fail_last("unknown language switch");
    }
}

PrintedJob decode_pcl(const std::vector<uint8_t>& stream, Flavour flavour) {
    StreamReader in(stream);
    PclState s;
    s.flavour = flavour;
    const bool full = flavour != Flavour::raster_printer;
    while (!in.done()) {
        if (s.hpgl) {
            s.hpgl2.run(in, s.page);
            if (in.done()) break;
        }
        const uint8_t b = in.next("a command");
        if (b == 0x00 && !s.hpgl) continue;
        if (b == 0x0C && !s.hpgl) {
            s.form_feed();
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t group_char = in.next("an escape sequence");
        if (full && group_char == 'E') {  // reset: a page in progress comes out
            if (!s.page.empty()) s.form_feed();
            s.reset();
            continue;
        }
        if (full && group_char == '%') {
            language_switch(s, in);
            continue;
        }
        if (s.hpgl) in.fail_last("PCL command inside HP-GL/2");
        if (group_char < 0x21 || group_char > 0x2F) in.fail_last("unknown escape sequence ESC");
        parameterised(s, in, group_char);
    }
    if (s.hpgl && flavour == Flavour::pcl5) {
        // A stream may end inside HP-GL/2 only after its page is out.
        if (!s.page.empty()) throw DecodeError(stream.size(), "stream ends inside HP-GL/2 with a page in progress");
    }
    s.job.unfinished = s.page;
    return s.job;
}

}  // namespace

PrintedJob decode_pcl_raster(const std::vector<uint8_t>& stream) { return decode_pcl(stream, Flavour::raster_printer); }
PrintedJob decode_pcl5(const std::vector<uint8_t>& stream) { return decode_pcl(stream, Flavour::pcl5); }
PrintedJob decode_pcl_colour(const std::vector<uint8_t>& stream) { return decode_pcl(stream, Flavour::colour); }

}  // namespace decoders
