// PCL raster streams: parameterised escape sequences (ESC, a group, then values
// each ended by a parameter letter, the last one upper case), raster transfers
// of one dot row each from the left edge downward, NUL ignored, FF ending a page.
// The job settings (page size, length, copies, resolution) are recorded as they
// stand after the stream.
#include <cctype>

#include "host/decoders/decoders.h"
#include "host/decoders/stream_reader.h"

namespace decoders {
namespace {

struct PclState {
    PrintedJob job;
    PrintedPage page;
    int row = 0;  // raster rows printed on this page
    bool raster = false;

    void form_feed() {
        job.pages.push_back(page);
        page.rows.clear();
        row = 0;
    }
    void transfer(const uint8_t* data, int count) {
        for (int i = 0; i < count; ++i)
            for (int bit = 0; bit < 8; ++bit)
                if (data[i] & (0x80 >> bit)) page.put(i * 8 + bit, row, INK_K);
        ++row;
    }
};

// "*r" + 'B' and the like: the command a parameter letter completes.
std::string command_name(uint8_t group_char, uint8_t group, uint8_t parameter) {
    return std::string(1, char(group_char)) + char(group) + char(std::toupper(parameter));
}

}  // namespace

PrintedJob decode_pcl_raster(const std::vector<uint8_t>& stream) {
    StreamReader in(stream);
    PclState s;
    while (!in.done()) {
        const uint8_t b = in.next("a command");
        if (b == 0x00) continue;
        if (b == 0x0C) {
            s.form_feed();
            continue;
        }
        if (b != 0x1B) in.fail_last("byte outside any command");
        const uint8_t group_char = in.next("an escape sequence");
        if (group_char < 0x21 || group_char > 0x2F) in.fail_last("unknown escape sequence ESC");
        const uint8_t group = in.next("an escape sequence");
        if (group < 0x60 || group > 0x7E) in.fail_last("escape sequence without a group letter");
        for (;;) {
            int value = 0;
            bool negative = false, digits = false;
            uint8_t c = in.next("a parameter");
            if (c == '+' || c == '-') {
                negative = c == '-';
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
            if (name == "*rB") {
                s.raster = false;
            } else if (name == "*rA") {
                if (value != 0) in.fail_last("raster start other than at the left edge");
                s.raster = true;
            } else if (name == "*rS") {
                s.job.settings["raster_width"] = value;
            } else if (name == "*tR") {
                s.job.settings["resolution"] = value;
                s.page.x_units_per_inch = s.page.y_units_per_inch = value;
            } else if (name == "*bW") {
                if (!last) in.fail_last("raster transfer inside a combined sequence");
                if (!s.raster) in.fail_last("raster transfer outside raster graphics");
                if (!digits || value < 0) in.fail_last("raster transfer without its byte count");
                s.transfer(in.take(size_t(value), "a raster row"), value);
            } else if (name == "&lD") {
                s.job.settings["lines_per_inch"] = value;
            } else if (name == "&lP") {
                s.job.settings["page_length"] = value;
            } else if (name == "&lA") {
                s.job.settings["page_size"] = value;
            } else if (name == "&lX") {
                s.job.settings["copies"] = value;
            } else {
                in.fail_last("unknown command ESC " + name);
            }
            if (last) break;
        }
    }
    s.job.unfinished = s.page;
    return s.job;
}

}  // namespace decoders
