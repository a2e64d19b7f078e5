/*
 * Compiles one page into a flat list of steps: calls to the module's slots, writes to DriverInfo
 * fields and prepared images. compile_page fits the page to device dots where the job has its own
 * drawing space, then offers each command to HostShapes. That class draws the shapes whose slot is
 * the default routine as spans; the other commands become steps in the switch. Order matters,
 * because colour, clip and pen hold for the steps after them. rows_in_band and sent_in_band decide
 * which picture rows and steps belong to a given band.
 */
#include "page_program.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "framework/driver_interface.h"
#include "colour_model.h"
#include "drawing_space.h"
#include "halftone.h"
#include "picture_resample.h"
#include "shape_raster.h"

namespace host {

// Gives one picture row as one or more equally long parts: the RGB bytes for format 0, a single
// bit plane for format 1, and otherwise three planes in the order red, green, blue. A set bit
// means light.
std::vector<std::vector<uint8_t>> image_rows_for(const Picture& p, int row, uint8_t row_format, int x) {
    const uint8_t* px = p.rgb.data() + size_t(row) * p.width * 3;
    if (row_format == 0) return {std::vector<uint8_t>(px, px + size_t(p.width) * 3)};
    // Bit planes are aligned to the page's byte grid, not to the picture's left edge. The double
    // modulo keeps the shift in 0..7 for a negative x: -3 gives 5.
    const int shift = (x % 8 + 8) % 8;
    auto plane = [&](auto light) {
        std::vector<uint8_t> bits((shift + p.width + 7) / 8, 0);
        // The leftmost dot takes the highest bit. With shift 5 and width 10, pixel 0 sets 0x04 in
        // byte 0, pixel 9 sets 0x02 in byte 1, and the row needs (5 + 10 + 7) / 8 = 2 bytes.
        for (int i = 0; i < p.width; ++i)
            if (light(px + 3 * i)) bits[(shift + i) / 8] |= uint8_t(0x80 >> ((shift + i) % 8));
        return bits;
    };
    // The weights add up to 1000, so the result stays in 0..255. Pure green gives 149 and sets the
    // bit; pure red gives 76 and leaves it clear.
    if (row_format == 1)
        return {plane([](const uint8_t* c) { return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000 >= 128; })};
    std::vector<std::vector<uint8_t>> planes;
    for (int k = 0; k < 3; ++k) planes.push_back(plane([k](const uint8_t* c) { return c[k] >= 128; }));
    return planes;
}

// A band runs downwards from band_top to band_bottom, both included. An image at y 100 with 50
// rows gives rows 20..40 for the band 80..60. Where they do not meet, first is greater than last:
// the band 40..30 gives 60..49, which callers must take as no rows.
RowRange rows_in_band(const HostStep& image, bool banded, int16_t band_top, int16_t band_bottom) {
    RowRange r{0, image.rows - 1};  // picture rows, top first; row k lies at y - k
    if (banded && !image.whole) {
        r.first = std::max(r.first, image.y - band_top);
        r.last = std::min(r.last, image.y - band_bottom);
    }
    return r;
}

// Only steps marked band_row_only are filtered by their row. Others, such as field writes and
// clips, count for every band, so the state they set is there again.
bool sent_in_band(const HostStep& step, bool banded, int16_t band_top, int16_t band_bottom) {
    return !banded || !step.band_row_only || (step.row <= band_top && step.row >= band_bottom);
}

namespace {
uint16_t w(int16_t v) { return uint16_t(v); }

HostStep call(uint8_t slot, std::vector<uint16_t> words) {
    HostStep s;
    s.slot = slot;
    s.words = std::move(words);
    return s;
}

// The offset is kept in one byte, so a field written this way must start within the first 256
// bytes of DriverInfo.
HostStep field(size_t offset, uint8_t size, uint16_t value) {
    HostStep s;
    s.kind = HostStep::info_write;
    s.offset = uint8_t(offset);
    s.size = size;
    s.value = value;
    return s;
}

// A point list as the host lays it out: (x, y) word pairs.
HostStep with_points(uint8_t slot, const std::vector<int16_t>& a, std::vector<uint16_t> words, int data_word) {
    HostStep s = call(slot, std::move(words));
    // Index into words, not into data: the callers pass 1, the first of the two zero words after
    // the point count.
    s.data_word = data_word;
    for (size_t i = 0; i + 1 < a.size(); i += 2)
        for (int16_t v : {a[i], a[i + 1]}) {
            // Low byte first, whatever the host's own byte order: 300 becomes 2C 01 and -2 becomes
            // FE FF.
            s.data.push_back(uint8_t(v));
            s.data.push_back(uint8_t(uint16_t(v) >> 8));
        }
    return s;
}

// Pictures too large to hold resampled are refused rather than allocated.
constexpr long MAX_PICTURE_DOTS = 1L << 26;

// Resampling comes before halftoning: scaling a finished dot pattern would destroy it. A module
// without DriverInfo gets the picture's own pixels as RGB, with the wanted size only noted in
// dest_w and dest_h.
HostStep picture_step(const Picture& source, const Command& c, const ModuleView& module) {
    HostStep s;
    s.kind = HostStep::image;
    s.x = c.args[0];
    s.y = c.args[1];
    s.dest_w = c.args.size() > 2 ? c.args[2] : int16_t(source.width);
    s.dest_h = c.args.size() > 3 ? c.args[3] : int16_t(source.height);
    const bool banded = module.has_info;
    const uint8_t row_format = banded ? module.row_format : 0;
    // A module that scales by itself needs the source rows complete. They do not match page lines
    // one to one, so rows_in_band does not cut them.
    s.whole = banded && module.scales_pictures;
    Picture sized;
    const Picture* p = &source;
    if (banded && !module.scales_pictures && (s.dest_w != source.width || s.dest_h != source.height)) {
        // The product is taken as long, since two 16-bit sizes can exceed the limit: 8192 x 8192
        // is just accepted, 32767 x 32767 is refused. The args may also have passed through
        // page_in_dots since the parser checked them.
        if (s.dest_w < 1 || s.dest_h < 1 || long(s.dest_w) * s.dest_h > MAX_PICTURE_DOTS)
            throw PageFileError("line " + std::to_string(c.line) + ": a picture of " + std::to_string(s.dest_w) + " x " +
                                std::to_string(s.dest_h) + " dots cannot be drawn");
        sized = resampled(source, s.dest_w, s.dest_h);
        p = &sized;
    }
    Picture dots;
    if (row_format == 1 || row_format == 2) {
        dots = halftoned(*p, row_format);
        p = &dots;
    }
    s.width = int16_t(p->width);
    s.rows = int16_t(p->height);
    for (int row = 0; row < p->height; ++row) {
        const auto parts = image_rows_for(*p, row, row_format, s.x);
        // Each row has the same number and length of parts, so writing these again changes
        // nothing. Part k of row r starts at (r * parts + k) * part_bytes in row_data: with 3
        // parts of 10 bytes, part 1 of row 2 starts at 70.
        s.parts = uint8_t(parts.size());
        s.part_bytes = uint16_t(parts.front().size());
        for (const auto& part : parts) s.row_data.insert(s.row_data.end(), part.begin(), part.end());
    }
    return s;
}

// The DriverInfo fields that give the colour in the module's colour model.
void colour(std::vector<HostStep>& steps, const ModuleView& module, Rgb c) {
    // Pens come before the colour model: a plotter gets its pen number in colour_green, the field
    // that the pen command writes and that compile_page reads back at its end.
    if (!module.pens.empty()) {
        steps.push_back(field(offsetof(DriverInfo, colour_green), 1, plotter_pen(module.pens, c)));
    } else if (module.colour_model == 1) {
        steps.push_back(field(offsetof(DriverInfo, colour_index), 2, nearest_entry(module.palette, c)));
        // The same value that an index command without FILL writes.
        steps.push_back(field(offsetof(DriverInfo, fill_index), 2, uint16_t(-1)));
    } else {
        const uint8_t grey = luminance(c);
        // Stepping by k relies on red, green and blue being adjacent bytes in DriverInfo. Model 2
        // gets the luminance in all three.
        for (size_t k = 0; k < 3; ++k)
            steps.push_back(field(offsetof(DriverInfo, colour_red) + k, 1, module.colour_model == 2 ? grey : c[k]));
    }
}

Ring point_ring(const std::vector<int16_t>& a) {
    Ring r;
    for (size_t i = 0; i + 1 < a.size(); i += 2) r.push_back({double(a[i]), double(a[i + 1])});
    return r;
}

// The shapes a module leaves to its default routine, drawn by the host as
// spans (or one-row rectangles) in the colour in force, clipped to the clip
// window in force.
class HostShapes {
public:
    // Keeps references, so the module view and the step list must outlive this object. Without
    // DriverInfo there is no page size, and the window opens to the full 16-bit range.
    HostShapes(const ModuleView& m, std::vector<HostStep>& steps) : module_(m), steps_(steps) {
        clip_ = m.has_info ? ClipWindow{0, 0, m.x_max, m.y_max} : ClipWindow{-32768, -32768, 32767, 32767};
    }
    // Whether the host draws this command itself (false: the module gets the call).
    bool draw(const Command& c) {
        const std::vector<int16_t>& a = c.args;
        auto arg = [&](size_t i) { return i < a.size() ? a[i] : int16_t(0); };
        switch (c.kind) {
            // Style, width and clip are noted here for shapes the host draws later, yet return
            // false so that the module hears of them too.
            case Command::style: style_ = a[0]; return false;
            case Command::width: width_ = a[0]; return false;
            case Command::clip: clip_ = {a[0], a[1], a[2], a[3]}; return false;
            case Command::path:
                // The second toggle ends the path: the polygons gathered since the first are
                // filled in one call, so that they act as one shape, and the list is emptied for
                // the next path.
                if (module_.is_default(slot::fill_polygon) && in_path_) {
                    put(fill_rings(path_rings_, clip_));
                    path_rings_.clear();
                }
                in_path_ = !in_path_;
                // The toggle still goes to a module that has its own toggle_path, even when the
                // host fills the polygons.
                return module_.is_default(slot::toggle_path);
            case Command::polyline:
                if (!module_.is_default(slot::draw_polyline)) return false;
                put(stroke_path(point_ring(a), c.closed, width_, style_, clip_));
                return true;
            case Command::polygon:
                if (!module_.is_default(slot::fill_polygon)) return false;
                // Inside a path a polygon is only collected; its spans appear among the steps at
                // the closing toggle, in the colour and clip then in force.
                if (in_path_) path_rings_.push_back(point_ring(a));
                else put(fill_rings({point_ring(a)}, clip_));
                return true;
            case Command::arc:
                if (!module_.is_default(slot::draw_arc)) return false;
                put(stroke_path(arc_points(a[0], a[1], a[2], a[3], a[4], a[5], arg(6)), false, width_, style_, clip_));
                return true;
            case Command::ellipse:
                if (!module_.is_default(slot::fill_ellipse)) return false;
                // Angles are in tenths of a degree, so 0 to 3600 is the full turn.
                put(fill_rings({arc_points(a[0], a[1], a[2], a[3], 0, 3600, arg(4))}, clip_));
                return true;
            case Command::pie: {
                if (!module_.is_default(slot::fill_pie)) return false;
                // The ring starts at the centre, so the outline runs along both radii as well as
                // the arc.
                Ring ring{{double(a[0]), double(a[1])}};
                const Ring arc = arc_points(a[0], a[1], a[2], a[3], a[4], a[5], arg(6));
                ring.insert(ring.end(), arc.begin(), arc.end());
                put(fill_rings({ring}, clip_));
                return true;
            }
            case Command::span:
            case Command::rect:
            default: return false;
        }
    }

private:
    void put(const std::vector<Span>& spans) {
        // Spans are preferred; a module with only fill_rect gets rectangles one row high, whose
        // words are ordered left, y, right, y. With neither slot, nothing can be drawn and the
        // shape is dropped.
        const bool by_span = !module_.is_default(slot::draw_span);
        if (!by_span && module_.is_default(slot::fill_rect)) return;
        for (const Span& s : spans) {
            steps_.push_back(by_span ? call(slot::draw_span, {w(s.x_left), w(s.x_right), w(s.y)})
                                     : call(slot::fill_rect, {w(s.x_left), w(s.y), w(s.x_right), w(s.y)}));
            // A plotter is not banded: it takes every span.
            steps_.back().band_row_only = !module_.pen_plotter;
            steps_.back().row = s.y;
        }
    }
    const ModuleView& module_;
    std::vector<HostStep>& steps_;
    ClipWindow clip_;
    // In force until the page sets its own. compile_page makes a new object for each page, so
    // nothing carries over from the page before.
    int width_ = 1, style_ = 0;
    bool in_path_ = false;
    std::vector<Ring> path_rings_;
};
}  // namespace

std::vector<HostStep> compile_page(const PageFile& job, const Page& page_as_drawn, const ModuleView& module) {
    // Fitting needs the page size and aspect from DriverInfo; without it the coordinates are taken
    // as dots.
    const bool own_space = job.space_width > 0 && module.has_info;
    const Page page = own_space ? page_in_dots(job, page_as_drawn,
                                               fit_space(job.space_width, job.space_height, module.x_max, module.y_max,
                                                         module.aspect_x, module.aspect_y))
                                : page_as_drawn;
    std::vector<HostStep> steps;
    const bool banded = module.has_info;
    // Such a module gets a clip step ahead of the others, marked before_band: the page's first
    // clip, or the full page if it has none. The clip commands still yield their own steps in
    // sequence below.
    if (module.clip_before_bands) {
        HostStep clip = call(slot::set_clip, {0, 0, w(module.x_max), w(module.y_max)});
        for (const Command& c : page.commands)
            if (c.kind == Command::clip) {
                clip.words = {w(c.args[0]), w(c.args[1]), w(c.args[2]), w(c.args[3])};
                break;
            }
        clip.before_band = true;
        steps.push_back(clip);
    }
    HostShapes shapes(module, steps);
    for (const Command& c : page.commands) {
        // Each command must pass through draw, even one the module handles, because this is how
        // HostShapes follows width, style, clip and path state.
        if (shapes.draw(c)) continue;
        const std::vector<int16_t>& a = c.args;
        auto arg = [&](size_t i, int16_t fallback = 0) { return i < a.size() ? a[i] : fallback; };
        // Points, not numbers: eight args are four points.
        const uint16_t count = uint16_t(a.size() / 2);
        switch (c.kind) {
            case Command::pen:
                if (banded) steps.push_back(field(offsetof(DriverInfo, colour_green), 1, uint8_t(a[0])));
                break;
            case Command::colour:
            case Command::grey:
                // Without DriverInfo there is no field to write, so colour, pen, style and width
                // commands yield no step.
                if (banded) {
                    const bool grey = c.kind == Command::grey;
                    colour(steps, module, {uint8_t(a[0]), uint8_t(grey ? a[0] : a[1]), uint8_t(grey ? a[0] : a[2])});
                }
                break;
            case Command::index:
                if (banded) {
                    steps.push_back(field(offsetof(DriverInfo, colour_index), 2, w(a[0])));
                    steps.push_back(field(offsetof(DriverInfo, fill_index), 2, w(arg(1, -1))));
                }
                break;
            case Command::style:
                if (banded) steps.push_back(field(offsetof(DriverInfo, line_style), 1, uint8_t(a[0])));
                break;
            case Command::width:
                if (banded) steps.push_back(field(offsetof(DriverInfo, line_width), 2, w(a[0])));
                break;
            case Command::clip: steps.push_back(call(slot::set_clip, {w(a[0]), w(a[1]), w(a[2]), w(a[3])})); break;
            case Command::span: steps.push_back(call(slot::draw_span, {w(a[0]), w(a[1]), w(a[2])})); break;
            case Command::rect: steps.push_back(call(slot::fill_rect, {w(a[0]), w(a[1]), w(a[2]), w(a[3])})); break;
            case Command::path: steps.push_back(call(slot::toggle_path, {})); break;
            case Command::polyline:
                // The fourth word tells the module whether to join the last point to the first.
                steps.push_back(with_points(slot::draw_polyline, a, {count, 0, 0, uint16_t(c.closed ? 1 : 0)}, 1));
                break;
            case Command::polygon: steps.push_back(with_points(slot::fill_polygon, a, {count, 0, 0}, 1)); break;
            case Command::arc:
                steps.push_back(call(slot::draw_arc, {w(a[0]), w(a[1]), w(a[2]), w(a[3]), w(a[4]), w(a[5]), w(arg(6))}));
                break;
            case Command::ellipse:
                steps.push_back(call(slot::fill_ellipse, {w(a[0]), w(a[1]), w(a[2]), w(a[3]), w(arg(4))}));
                break;
            case Command::pie:
                steps.push_back(call(slot::fill_pie, {w(a[0]), w(a[1]), w(a[2]), w(a[3]), w(a[4]), w(a[5]), w(arg(6))}));
                break;
            case Command::image:
                steps.push_back(picture_step(job.pictures[size_t(c.picture)], c, module));
                break;
        }
    }
    // What is left for a slot that is the default routine is not the module's to draw.
    std::erase_if(steps, [&](const HostStep& st) {
        // The range test relies on the slot numbers from toggle_path to fill_pie being contiguous.
        // Field writes and images are kept whatever their slot holds.
        return st.kind == HostStep::call && st.slot >= slot::toggle_path && st.slot <= slot::fill_pie &&
               module.is_default(st.slot);
    });
    // A pen plotter's host draws each primitive with the pen selected before it.
    if (!module.pens.empty()) {
        // Pen 0 holds until the page selects one.
        uint8_t pen = 0;
        for (HostStep& st : steps) {
            // Read before the assignment below, so the step that changes the pen already carries
            // the new one. This runs after the erase, over the final list, and so covers the spans
            // from HostShapes too.
            if (st.kind == HostStep::info_write && st.offset == offsetof(DriverInfo, colour_green)) pen = uint8_t(st.value);
            st.pen = pen;
        }
    }
    return steps;
}

}  // namespace host
