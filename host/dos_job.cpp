/*
 * Builds two outputs from a job: a byte script of everything the host must do, and a text log of
 * what an emulated run did. dos_job_script writes the magic characters and the options, then open,
 * a record for each page and the closing records. Each page is compiled to steps for the given
 * module, and the steps are split into those that run before a band and the rest; a pen plotter's
 * page has its own record layout. Since counts and lengths stand ahead of the bytes they describe,
 * steps are gathered in a second Writer or a list first.
 */
#include "dos_job.h"

#include <stdexcept>

#include "doshost/job_format.h"
#include "plotter_protocol.h"

namespace host {
namespace {
// Words go low byte first, so 0x1234 becomes 34 12. data() writes no length, so a caller whose
// reader needs one must write it beforehand.
struct Writer {
    std::vector<uint8_t> bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void data(const std::vector<uint8_t>& d) { bytes.insert(bytes.end(), d.begin(), d.end()); }
};

// A step is a tag byte followed by fields in a fixed order, with no total length, so a change to
// any field here must be matched in whatever reads the script.
void write_step(Writer& w, const HostStep& s) {
    switch (s.kind) {
        case HostStep::call:
            if (s.words.size() > job_format::MAX_WORDS) throw std::runtime_error("a slot call with too many words");
            // The row record is a prefix to the call and not a step of its own: the callers count
            // one step for each write_step, with or without it.
            if (s.band_row_only) {
                w.u8(job_format::STEP_BAND_ROW);
                w.u16(uint16_t(s.row));
            }
            w.u8(job_format::STEP_CALL);
            w.u8(s.slot);
            w.u8(uint8_t(s.words.size()));
            // The index goes out as a signed byte, so -1 becomes 0xFF. A negative index means that
            // neither a data length nor data follows the words.
            w.u8(uint8_t(int8_t(s.data_word)));
            for (uint16_t v : s.words) w.u16(v);
            if (s.data_word >= 0) {
                w.u16(uint16_t(s.data.size()));
                w.data(s.data);
            }
            break;
        case HostStep::info_write:
            w.u8(job_format::STEP_INFO);
            w.u8(s.offset);
            w.u8(s.size);
            w.u16(s.value);
            break;
        case HostStep::image:
            w.u8(s.whole ? job_format::STEP_WHOLE_IMAGE : job_format::STEP_IMAGE);
            // Signed values keep their two's complement bits, so -2 is written as 0xFFFE. The row
            // data at the end has no length of its own; JobRunner indexes the same data by rows,
            // parts and part_bytes.
            for (int16_t v : {s.x, s.y, s.width, s.rows, s.dest_w, s.dest_h}) w.u16(uint16_t(v));
            w.u8(s.parts);
            w.u16(s.part_bytes);
            w.data(s.row_data);
            break;
    }
}
// The steps the host runs before each begin_band, with their length in bytes.
void write_before_band(Writer& w, const std::vector<HostStep>& steps) {
    Writer before;
    uint16_t count = 0;
    for (const HostStep& s : steps)
        if (s.before_band) {
            write_step(before, s);
            ++count;
        }
    w.u16(count);
    w.u16(uint16_t(before.bytes.size()));
    w.data(before.bytes);
}

// A plotter page in pen passes: the pens it uses, and each step with the pen it
// draws in (or every pass, for what draws nothing).
void write_pen_pass_page(Writer& w, const Page& page, const std::vector<HostStep>& steps, int index) {
    const PenSteps pens = pens_of(steps, index);
    w.u8(job_format::PEN_PASS_PAGE);
    w.u8(uint8_t(page.copies));
    write_before_band(w, steps);
    w.u8(uint8_t(pens.used.size()));
    for (uint8_t p : pens.used) w.u8(p);
    // The list holds pointers into steps, which must stay unchanged until the last one is written.
    // Pen writes are dropped because each remaining step carries its pen in the byte before it.
    std::vector<const HostStep*> kept;
    for (const HostStep& s : steps)
        if (!s.before_band && !is_pen_write(s)) kept.push_back(&s);
    w.u16(uint16_t(kept.size()));
    for (const HostStep* s : kept) {
        w.u8(is_drawing(*s) ? s->pen : job_format::EVERY_PASS);
        write_step(w, *s);
    }
}
}  // namespace

std::vector<uint8_t> dos_job_script(const PageFile& job, const ModuleView& module) {
    Writer w;
    // The loop stops at the terminating zero, which is not written.
    for (const char* c = job_format::MAGIC; *c; ++c) w.u8(uint8_t(*c));
    for (const Option& o : job.options) {
        if (o.is_string) {
            w.u8(job_format::STRING_OPTION);
            w.u16(uint16_t(o.number));
            w.u16(uint16_t(o.text.size()));
            w.data(std::vector<uint8_t>(o.text.begin(), o.text.end()));
        } else {
            w.u8(job_format::OPTION);
            w.u16(uint16_t(o.number));
            w.u16(o.value);
        }
    }
    w.u8(job_format::OPEN);
    for (size_t index = 0; index < job.pages.size(); ++index) {
        const Page& page = job.pages[index];
        const std::vector<HostStep> steps = compile_page(job, page, module);
        if (module.pen_plotter) {
            write_pen_pass_page(w, page, steps, int(index));
            continue;
        }
        // The limit covers the steps before the band and those in it together, so neither 16-bit
        // count can wrap: 65535 steps pass and 65536 throw.
        if (steps.size() > 0xFFFF) throw std::runtime_error("a page with more than 65535 steps");
        w.u8(job_format::PAGE);
        w.u8(uint8_t(page.copies));
        write_before_band(w, steps);
        Writer during;
        uint16_t count = 0;
        for (const HostStep& s : steps)
            if (!s.before_band) {
                write_step(during, s);
                ++count;
            }
        w.u16(count);
        w.data(during.bytes);
    }
    w.u8(job_format::CLOSE);
    w.u16(0);
    w.u8(job_format::END);
    return w.bytes;
}

std::string dos_host_log(const JobResult& result, const emu::HostChannel& channel) {
    std::string log = "open " + std::to_string(result.open_result) + "\r\n";
    int page = -1, pass = 0;
    for (const PassRecord& r : result.passes) {
        // Passes are numbered from neighbouring records, so a page's records must be adjacent:
        // pages 0, 0, 1 give passes 1, 2, 1. Starting page at -1 makes the first record pass 1.
        pass = r.page == page ? pass + 1 : 1;
        page = r.page;
        log += "page " + std::to_string(r.page + 1) + " pass " + std::to_string(pass) + " band " +
               std::to_string(r.band_top) + " " + std::to_string(r.band_bottom) + " begin " +
               std::to_string(r.begin_result) + " end " + std::to_string(r.end_result) + "\r\n";
    }
    log += "close " + std::to_string(result.close_result) + "\r\n";
    int opens = 0, closes = 0;
    // Each further open or close replaces these values, so the last one is logged; they stay 0 if
    // there was no such call.
    uint16_t params[3] = {0, 0, 0}, abort = 0;
    for (const emu::ChannelCall& c : channel.calls()) {
        if (c.kind == emu::ChannelCall::open) {
            ++opens;
            for (int i = 0; i < 3; ++i) params[i] = c.params[i];
        } else if (c.kind == emu::ChannelCall::close) {
            ++closes;
            abort = c.bx;
        }
    }
    log += "channel opens " + std::to_string(opens) + " params ";
    for (uint16_t p : params) log += std::to_string(p) + " ";
    log += "closes " + std::to_string(closes) + " abort " + std::to_string(abort) + "\r\n";
    return log;
}

}  // namespace host
