/*
 * Runs a job on a module through the driver session and collects the results and the output
 * stream. Each page is compiled once into steps, which are replayed on every pass until end_band
 * returns 0. Pen plotters leave this loop to run_plotter_page, which gets execute as a callback.
 * module_view gathers the module's properties that steer both the compiling and the replay.
 */
#include "job_runner.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "plotter_protocol.h"

namespace host {

void JobRunner::apply_options(const PageFile& job) {
    for (const Option& o : job.options) {
        if (o.is_string) session_.set_string_option(o.number, o.text);
        else session_.set_option(uint16_t(o.number), o.value);
    }
}

JobResult JobRunner::run(const PageFile& job) {
    JobResult result;
    // Clears what an earlier run left behind, so that the stream read at the end belongs to this
    // job alone.
    session_.channel().clear();
    apply_options(job);
    result.open_result = session_.open();
    for (size_t i = 0; i < job.pages.size(); ++i) run_page(job, int(i), result);
    result.close_result = session_.close(0);
    result.stream = session_.channel().stream();
    return result;
}

void JobRunner::run_page(const PageFile& job, int index, JobResult& result) {
    const Page& page = job.pages[size_t(index)];
    current_page_ = index;
    const ModuleView view = module_view(session_);
    const bool plotter = view.pen_plotter;
    const std::vector<HostStep> steps = compile_page(job, page, view);
    if (view.has_info) session_.write_info_field<uint8_t>(offsetof(DriverInfo, copies), uint8_t(page.copies));
    if (plotter) {
        run_plotter_page(session_, {index, steps, max_passes_, [&](const HostStep& s) { execute(s, false, 0, 0); }},
                         clipper_, result);
        return;
    }
    for (int pass = 0;; ++pass) {
        // The limit stops a module that never finishes: with a limit of 3, a page may end on its
        // third pass, but a fourth is refused.
        if (pass >= max_passes_)
            throw std::runtime_error("page " + std::to_string(index + 1) + ": end_band still asks for more after " +
                                     std::to_string(max_passes_) + " passes");
        PassRecord r{index, 0, 0, 0, 0};
        // These steps are repeated ahead of every begin_band, not just the first.
        for (const HostStep& s : steps)
            if (s.before_band) execute(s, false, 0, 0);
        r.begin_result = session_.begin_band();
        if (view.has_info) {
            // The limits are read after begin_band and before the first drawing step, because
            // execute uses them to choose what to send. Without an info block they stay 0 and
            // banding is switched off.
            DriverInfo info = session_.info();
            r.band_top = info.band_top;
            r.band_bottom = info.band_bottom;
        }
        for (const HostStep& s : steps)
            if (!s.before_band) execute(s, view.has_info, r.band_top, r.band_bottom);
        if (band_drawn_) band_drawn_();
        r.end_result = session_.end_band();
        result.passes.push_back(r);
        if (r.end_result == 0) return;
    }
}

void JobRunner::execute(const HostStep& s, bool banded, int16_t top, int16_t bottom) {
    emu::ModuleHost& host = session_.host();
    // words is taken by value, so the pointer is patched into a copy and the step can be replayed
    // on the next pass. The data's offset goes to data_word and its segment to the word after it,
    // so both places must exist.
    auto call_with = [&](uint8_t slot, std::vector<uint16_t> words, int data_word, const uint8_t* data, size_t size) {
        if (data_word >= 0) {
            host.reset_buffers();
            const emu::HostBuffer b = host.put(std::vector<uint8_t>(data, data + size));
            words[size_t(data_word)] = b.offset;
            words[size_t(data_word) + 1] = b.segment;
        }
        host.call(slot, words);
    };
    if (!sent_in_band(s, banded, top, bottom)) return;
    switch (s.kind) {
        case HostStep::call: call_with(s.slot, s.words, s.data_word, s.data.data(), s.data.size()); break;
        case HostStep::info_write:
            // The step's value is a word; a one-byte field gets just its low byte.
            if (s.size == 1) session_.write_info_field<uint8_t>(s.offset, uint8_t(s.value));
            else session_.write_info_field<uint16_t>(s.offset, s.value);
            break;
        case HostStep::image: {
            const RowRange r = rows_in_band(s, banded, top, bottom);
            if (r.first > r.last) break;
            // The image is cut to the chosen rows: rows 10 to 19 of one at y 100 are announced as
            // 10 rows at y 90. The destination size is passed on uncut.
            session_.begin_image({s.x, int16_t(s.y - r.first), s.width, int16_t(r.last - r.first + 1), s.dest_w, s.dest_h});
            const size_t row_bytes = size_t(s.parts) * s.part_bytes;
            for (int row = r.first; row <= r.last; ++row)
                for (int k = 0; k < s.parts; ++k)
                    call_with(slot::image_row, {0, 0}, 0, s.row_data.data() + size_t(row) * row_bytes + size_t(k) * s.part_bytes,
                              s.part_bytes);
            break;
        }
    }
}

ModuleView module_view(emu::DriverSession& session) {
    ModuleView view;
    // Each slot has its own bit, so a default routine in slot 3 adds 8.
    for (int s = 0; s < 29; ++s)
        if (session.host().slot_is_default_routine(s)) view.default_slots |= 1u << s;
    view.has_info = session.has_info();
    if (view.has_info) {
        const DriverInfo info = session.info();
        view.row_format = info.row_format;
        view.colour_model = info.colour_model;
        // A null far pointer means no palette is read. The count is clamped to 0..256, so at most
        // 768 bytes are fetched, three per colour.
        if (info.colour_model == 1 && (info.palette.segment || info.palette.offset)) {
            const size_t count = size_t(std::clamp<int>(info.colour_count, 0, 256));
            const std::vector<uint8_t> rgb =
                session.machine().read(emu::linear(info.palette.segment, info.palette.offset), count * 3);
            for (size_t i = 0; i < count; ++i) view.palette.push_back({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        }
        // Capability byte +0x05 is published non-zero only by a module whose image
        // operator fits the picture into the destination box (the page printer
        // language does the scaling in the printer).
        view.scales_pictures = info.capabilities_5[0] != 0;
        view.x_max = info.x_max;
        view.y_max = info.y_max;
        view.aspect_x = info.aspect_x;
        view.aspect_y = info.aspect_y;
        view.pen_plotter = is_pen_plotter(info);
        if (view.pen_plotter) view.pens = pen_colours(session);
        view.clip_before_bands = true;
    }
    return view;
}

}  // namespace host
