#include "job_runner.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace host {
using emu::Point;

std::vector<std::vector<uint8_t>> image_rows_for(const Picture& p, int row, uint8_t row_format) {
    const uint8_t* px = p.rgb.data() + size_t(row) * p.width * 3;
    if (row_format == 0) return {std::vector<uint8_t>(px, px + size_t(p.width) * 3)};
    auto plane = [&](auto light) {
        std::vector<uint8_t> bits((p.width + 7) / 8, 0);
        for (int x = 0; x < p.width; ++x)
            if (light(px + 3 * x)) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        return bits;
    };
    if (row_format == 1)
        return {plane([](const uint8_t* c) { return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000 >= 128; })};
    std::vector<std::vector<uint8_t>> planes;
    for (int k = 0; k < 3; ++k) planes.push_back(plane([k](const uint8_t* c) { return c[k] >= 128; }));
    return planes;
}

void JobRunner::apply_options(const PageFile& job) {
    for (const Option& o : job.options) {
        if (o.is_string) session_.set_string_option(o.number, o.text);
        else session_.set_option(uint16_t(o.number), o.value);
    }
}

JobResult JobRunner::run(const PageFile& job) {
    JobResult result;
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
    const bool banded = session_.has_info();
    if (banded) session_.write_info_field<uint8_t>(offsetof(DriverInfo, copies), uint8_t(page.copies));
    for (int pass = 0;; ++pass) {
        if (pass >= max_passes_)
            throw std::runtime_error("page " + std::to_string(index + 1) + ": end_band still asks for more after " +
                                     std::to_string(max_passes_) + " passes");
        PassRecord r{index, 0, 0, 0, 0};
        r.begin_result = session_.begin_band();
        if (banded) {
            DriverInfo info = session_.info();
            r.band_top = info.band_top;
            r.band_bottom = info.band_bottom;
        }
        for (const Command& c : page.commands) draw(job, c, r.band_top, r.band_bottom, banded);
        if (band_drawn_) band_drawn_();
        r.end_result = session_.end_band();
        result.passes.push_back(r);
        if (r.end_result == 0) return;
    }
}

void JobRunner::draw(const PageFile& job, const Command& c, int16_t top, int16_t bottom, bool banded) {
    const std::vector<int16_t>& a = c.args;
    auto arg = [&](size_t i, int16_t fallback = 0) { return i < a.size() ? a[i] : fallback; };
    auto points = [&]() {
        std::vector<Point> p;
        for (size_t i = 0; i + 1 < a.size(); i += 2) p.push_back({a[i], a[i + 1]});
        return p;
    };
    switch (c.kind) {
        case Command::colour:
        case Command::grey:
            if (banded) {
                const bool grey = c.kind == Command::grey;
                session_.write_info_field<uint8_t>(offsetof(DriverInfo, colour_red), uint8_t(a[0]));
                session_.write_info_field<uint8_t>(offsetof(DriverInfo, colour_green), uint8_t(grey ? a[0] : a[1]));
                session_.write_info_field<uint8_t>(offsetof(DriverInfo, colour_blue), uint8_t(grey ? a[0] : a[2]));
            }
            break;
        case Command::index:
            if (banded) {
                session_.write_info_field<int16_t>(offsetof(DriverInfo, colour_index), a[0]);
                session_.write_info_field<int16_t>(offsetof(DriverInfo, fill_index), arg(1, -1));
            }
            break;
        case Command::style:
            if (banded) session_.write_info_field<uint8_t>(offsetof(DriverInfo, line_style), uint8_t(a[0]));
            break;
        case Command::width:
            if (banded) session_.write_info_field<int16_t>(offsetof(DriverInfo, line_width), a[0]);
            break;
        case Command::clip: session_.set_clip(a[0], a[1], a[2], a[3]); break;
        case Command::span: session_.draw_span(a[0], a[1], a[2]); break;
        case Command::rect: session_.fill_rect(a[0], a[1], a[2], a[3]); break;
        case Command::path: session_.toggle_path(); break;
        case Command::polyline: session_.draw_polyline(points(), c.closed); break;
        case Command::polygon: session_.fill_polygon(points()); break;
        case Command::arc: session_.draw_arc(a[0], a[1], a[2], a[3], a[4], a[5], arg(6)); break;
        case Command::ellipse: session_.fill_ellipse(a[0], a[1], a[2], a[3], arg(4)); break;
        case Command::pie: session_.fill_pie(a[0], a[1], a[2], a[3], a[4], a[5], arg(6)); break;
        case Command::image: send_image(job.pictures[size_t(c.picture)], c, top, bottom, banded); break;
    }
}

// Of a picture the host sends only the rows inside the current band, after one
// begin_image whose y is the first row it sends.
void JobRunner::send_image(const Picture& p, const Command& c, int16_t top, int16_t bottom, bool banded) {
    const int x = c.args[0], y = c.args[1];
    int first = 0, last = p.height - 1;  // picture rows, top first; row k lies at y - k
    if (banded) {
        first = std::max(first, y - top);
        last = std::min(last, y - bottom);
    }
    if (first > last) return;
    const int16_t dest_w = c.args.size() > 2 ? c.args[2] : int16_t(p.width);
    const int16_t dest_h = c.args.size() > 3 ? c.args[3] : int16_t(p.height);
    session_.begin_image({int16_t(x), int16_t(y - first), int16_t(p.width), int16_t(last - first + 1), dest_w, dest_h});
    const uint8_t format = banded ? session_.info().row_format : 0;
    for (int row = first; row <= last; ++row)
        for (const std::vector<uint8_t>& part : image_rows_for(p, row, format)) session_.image_row(part);
}

}  // namespace host
