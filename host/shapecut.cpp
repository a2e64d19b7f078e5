/*
 * Carries out one clipping command: checks its text, reads the spool file it names, takes away the
 * parts of lines that later areas and thick strokes cover, and writes the rest back as line
 * blocks. Clipper::run leads from read_spool_blocks through reference_clip, or a simpler mode, to
 * write_spool_blocks. In between, records become lines and rings in doubles, so repeated cuts add
 * no rounding to whole dots until the records are rebuilt. Block order matters, since an area
 * hides only what was drawn before it.
 */
#include "shapecut.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace host {

// Words are stored low byte first; a block is a tag, a record count, then 12 bytes per record.
// Empty input gives no blocks and counts as complete.
SpoolFileContents read_spool_blocks(const std::vector<uint8_t>& b) {
    SpoolFileContents out;
    auto word = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    size_t at = 0;
    while (at < b.size()) {
        if (at + 4 > b.size()) {
            out.complete = false;
            break;
        }
        SpoolBlock block{word(at), {}};
        const size_t n = word(at + 2);
        at += 4;
        for (size_t i = 0; i < n; ++i, at += 12) {
            // With a count of 2 but only 18 bytes after the header, the first record is kept and
            // the 6 bytes left over mark the file incomplete.
            if (at + 12 > b.size()) {
                out.complete = false;
                break;
            }
            block.records.push_back({int16_t(word(at)), int16_t(word(at + 2)), int16_t(word(at + 4)),
                                     int16_t(word(at + 6)), b[at + 8], b[at + 9], word(at + 10)});
        }
        out.blocks.push_back(std::move(block));
        // After a short record `at` still points into the middle of it, so going on would read
        // coordinates as the next tag and count.
        if (!out.complete) break;
    }
    return out;
}

// Writes field by field in the order read_spool_blocks expects, so the struct's memory layout does
// not matter. The count field holds 16 bits; splitting long lists is left to line_blocks.
std::vector<uint8_t> write_spool_blocks(const std::vector<SpoolBlock>& blocks) {
    std::vector<uint8_t> b;
    auto word = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    for (const SpoolBlock& block : blocks) {
        word(block.tag);
        word(uint16_t(block.records.size()));
        for (const SpoolRecord& r : block.records) {
            for (int16_t v : {r.x1, r.y1, r.x2, r.y2}) word(uint16_t(v));
            b.push_back(r.pen);
            b.push_back(r.line_style);
            word(r.line_width);
        }
    }
    return b;
}

std::optional<ClipperSettings> parse_clipper_settings(const std::string& text) {
    static const std::map<std::string, ClipperMode> MODES = {
        {"reference", ClipperMode::reference},   {"keep-file", ClipperMode::keep_file},
        {"keep-lines", ClipperMode::keep_lines}, {"retag-lines", ClipperMode::retag_lines},
        {"truncated-tail", ClipperMode::truncated_tail}, {"zero-count", ClipperMode::zero_count},
        {"count-2501", ClipperMode::count_2501}, {"count-5462", ClipperMode::count_5462},
        {"file-gone", ClipperMode::file_gone},
    };
    ClipperSettings s;
    const size_t comma = text.find(',');
    // Without a comma, substr(0, npos) takes the whole text, so a bare mode name works too.
    const auto mode = MODES.find(text.substr(0, comma));
    if (mode == MODES.end()) return std::nullopt;
    s.mode = mode->second;
    if (comma != std::string::npos) {
        const std::string rest = text.substr(comma + 1);
        if (rest.rfind("status=", 0) != 0) return std::nullopt;
        try {
            size_t used = 0;
            const int v = std::stoi(rest.substr(7), &used);
            // `used` must reach the end of the text: "status=3x" is refused although stoi reads a
            // 3 from it. An empty or huge number throws and is refused below.
            if (used != rest.size() - 7 || v < -1 || v > 5) return std::nullopt;
            s.forced_status = int16_t(v);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return s;
}

namespace {

struct P {
    double x, y;
};
// `from` points into the blocks given to reference_clip, so those must stay in place until its
// output is built. Pieces cut from one line share the pointer.
struct Line {
    P a, b;
    const SpoolRecord* from;  // pen, style and width come from here
};
using Ring = std::vector<P>;  // closed implicitly

// Records that meet end to start form one ring; any other record starts a new one.
std::vector<Ring> rings_of(const std::vector<SpoolRecord>& records) {
    // (0,0)-(9,0), (9,0)-(9,9), (20,20)-(30,20) gives one ring of three points and one of two.
    std::vector<Ring> rings;
    for (size_t i = 0; i < records.size(); ++i) {
        const SpoolRecord& r = records[i];
        const bool continues = i > 0 && records[i - 1].x2 == r.x1 && records[i - 1].y2 == r.y1;
        if (!continues) rings.push_back({{double(r.x1), double(r.y1)}});
        rings.back().push_back({double(r.x2), double(r.y2)});
    }
    return rings;
}

// The modulo supplies the edge from the last point back to the first. Where the records already
// return to their start, that edge has no length and the crossing tests ignore it.
template <class F> void for_each_edge(const std::vector<Ring>& rings, F f) {
    for (const Ring& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) f(ring[i], ring[(i + 1) % ring.size()]);
}

bool inside(const std::vector<Ring>& rings, P p) {
    bool in = false;
    for_each_edge(rings, [&](P a, P b) {
        // Counts the edges crossed by a ray going right from p. Comparing both ends with the same
        // strict > counts a shared corner consistently and leaves out level edges, which would
        // divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    });
    return in;
}

// The parts of each line outside the area (even-odd).
void cut(std::vector<Line>& lines, const std::vector<Ring>& area) {
    std::vector<Line> kept;
    for (const Line& l : lines) {
        std::vector<double> ts = {0.0, 1.0};
        const double dx = l.b.x - l.a.x, dy = l.b.y - l.a.y;
        for_each_edge(area, [&](P a, P b) {
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double den = dx * ey - dy * ex;
            // Parallel edges give no single crossing. A line of no length gets den 0 for every
            // edge, so it is kept or dropped whole by the midpoint test.
            if (std::fabs(den) < 1e-12) return;
            const double t = ((a.x - l.a.x) * ey - (a.y - l.a.y) * ex) / den;
            const double u = ((a.x - l.a.x) * dy - (a.y - l.a.y) * dx) / den;
            // t runs along the line and u along the edge. Both edge ends count, so a crossing at a
            // corner can enter twice; the 1e-9 check below skips the empty gap between the two.
            if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
        });
        std::sort(ts.begin(), ts.end());
        bool joined = false;  // pieces of one line that touch stay one
        for (size_t i = 0; i + 1 < ts.size(); ++i) {
            if (ts[i + 1] - ts[i] < 1e-9) continue;
            // No edge crosses between neighbouring cuts, so the midpoint decides for the whole
            // piece. A line (0,0)-(10,0) over a square from x 4 to 6 is cut at 0.4 and 0.6;
            // midpoint 0.5 is inside, leaving 0 to 4 and 6 to 10.
            const double m = (ts[i] + ts[i + 1]) / 2;
            if (inside(area, {l.a.x + m * dx, l.a.y + m * dy})) {
                joined = false;
                continue;
            }
            const P a = {l.a.x + ts[i] * dx, l.a.y + ts[i] * dy}, b = {l.a.x + ts[i + 1] * dx, l.a.y + ts[i + 1] * dy};
            if (joined) kept.back().b = b;
            else kept.push_back({a, b, l.from});
            joined = true;
        }
    }
    lines = std::move(kept);
}

// The area's edges and horizontal hatch lines `step` apart inside it.
void outline_and_hatch(std::vector<Line>& lines, const std::vector<Ring>& area, uint16_t step, const SpoolRecord* from) {
    double lo = 1e9, hi = -1e9;
    for_each_edge(area, [&](P a, P b) {
        lines.push_back({a, b, from});
        lo = std::min({lo, a.y, b.y});
        hi = std::max({hi, a.y, b.y});
    });
    // `step` must not be 0, or the loop would not end; reference_clip sees to that. Rows count
    // from the area's own lowest y: for y 0 to 20 and step 10 they are 0 and 10.
    for (double y = std::ceil(lo); y < hi; y += step) {
        std::vector<double> xs;
        for_each_edge(area, [&](P a, P b) {
            if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        });
        std::sort(xs.begin(), xs.end());
        // Closed rings cross a row an even number of times, so sorted crossings pair up as entry
        // and exit, and holes stay unhatched.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            if (xs[i + 1] > xs[i]) lines.push_back({{xs[i], y}, {xs[i + 1], y}, from});
    }
}

// A thick line as the rectangle its pen width covers (a point as a square).
std::vector<Ring> stroke_of(const SpoolRecord& r) {
    // Half the pen width, with width 0 taken as 1. Width 5 on (0,0)-(10,0) gives y from -2.5 to
    // 2.5, while x stays 0 to 10: the ends are not extended.
    const double w = std::max<double>(1, r.line_width) / 2;
    const double dx = r.x2 - r.x1, dy = r.y2 - r.y1, len = std::hypot(dx, dy);
    if (len == 0) return {{{r.x1 - w, r.y1 - w}, {r.x1 + w, r.y1 - w}, {r.x1 + w, r.y1 + w}, {r.x1 - w, r.y1 + w}}};
    const double nx = -dy / len * w, ny = dx / len * w;
    return {{{r.x1 + nx, r.y1 + ny}, {r.x2 + nx, r.y2 + ny}, {r.x2 - nx, r.y2 - ny}, {r.x1 - nx, r.y1 - ny}}};
}

// Clamps before narrowing, so 40000 becomes 32767 and does not wrap to a negative value.
int16_t coordinate(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }

// 2501 records give blocks of 2500 and 1; no records give no block at all, not an empty one.
std::vector<SpoolBlock> line_blocks(const std::vector<SpoolRecord>& records) {
    std::vector<SpoolBlock> blocks;
    for (size_t i = 0; i < records.size(); i += MAX_BLOCK_RECORDS)
        blocks.push_back({TAG_LINES, std::vector<SpoolRecord>(records.begin() + long(i),
                                                              records.begin() + long(std::min(records.size(), i + MAX_BLOCK_RECORDS)))});
    return blocks;
}

uint8_t pen_of(uint8_t pen) { return std::min<uint8_t>(pen, 8); }

// Repeats the last record, or an all-zero one if there is none, up to n. A longer list keeps its
// length.
std::vector<SpoolBlock> pad_to_one_block(std::vector<SpoolBlock> blocks, size_t n) {
    std::vector<SpoolRecord> all;
    for (const SpoolBlock& b : blocks) all.insert(all.end(), b.records.begin(), b.records.end());
    const SpoolRecord filler = all.empty() ? SpoolRecord{0, 0, 0, 0, 0, 0, 0} : all.back();
    all.resize(std::max(all.size(), n), filler);
    return {{TAG_LINES, all}};
}

}  // namespace

std::vector<SpoolBlock> reference_clip(const std::vector<SpoolBlock>& recorded, uint16_t tolerance) {
    const uint16_t step = tolerance == 0 ? 10 : tolerance;
    std::vector<Line> lines;
    for (const SpoolBlock& block : recorded) {
        const std::vector<SpoolRecord>& r = block.records;
        if (r.empty()) continue;
        switch (block.tag) {
            case TAG_LINES:
                for (const SpoolRecord& s : r) lines.push_back({{double(s.x1), double(s.y1)}, {double(s.x2), double(s.y2)}, &s});
                break;
            case TAG_FILL:
            case TAG_WHITE_FILL: {
                const std::vector<Ring> area = rings_of(r);
                // Cutting comes before the area's own outline and hatching are added, otherwise
                // the area would hide its own hatching. A white fill only cuts.
                cut(lines, area);
                if (block.tag == TAG_FILL) outline_and_hatch(lines, area, step, &r.front());
                break;
            }
            case TAG_THICK:
            case TAG_THICK_WHITE:
                // Records are handled one at a time, so a later stroke also hides earlier strokes
                // of the same block.
                for (const SpoolRecord& s : r) {
                    const std::vector<Ring> area = stroke_of(s);
                    cut(lines, area);
                    if (block.tag == TAG_THICK) outline_and_hatch(lines, area, step, &s);
                }
                break;
            default: break;
        }
    }
    std::vector<SpoolRecord> out;
    for (const Line& l : lines) {
        SpoolRecord s = {coordinate(l.a.x), coordinate(l.a.y), coordinate(l.b.x), coordinate(l.b.y),
                         pen_of(l.from->pen), l.from->line_style, l.from->line_width};
        // A piece from x 3.6 to 4.4 rounds to 4 at both ends and is dropped, but a line recorded
        // as a point stays.
        const bool was_point = l.from->x1 == l.from->x2 && l.from->y1 == l.from->y2;
        if (s.x1 == s.x2 && s.y1 == s.y2 && !was_point) continue;  // a piece too short to plot
        out.push_back(s);
    }
    return line_blocks(out);
}

int16_t Clipper::run(const std::vector<uint8_t>& command, emu::Dos& dos) {
    // Looks at no more than the first 256 bytes; the NUL must be among them.
    const auto nul = std::find(command.begin(), command.begin() + long(std::min<size_t>(command.size(), 256)), 0);
    if (nul == command.end() || nul - command.begin() >= 256) {
        commands_.push_back("(no command text ends within 256 bytes)");
        return -1;
    }
    const std::string text(command.begin(), nul);
    // Logged before the checks, so refused texts are listed too.
    commands_.push_back(text);
    // Exactly "SHAPECUT <path> <number>": a path without blanks, a decimal tolerance.
    const std::string prefix = "SHAPECUT ";
    const size_t blank = text.rfind(' ');
    // The last blank splits path from number; requiring it at index 10 or later leaves at least
    // one character for the path.
    if (text.rfind(prefix, 0) != 0 || blank < prefix.size() + 1) return -1;
    const std::string path = text.substr(prefix.size(), blank - prefix.size());
    const std::string number = text.substr(blank + 1);
    if (path.find(' ') != std::string::npos || number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    // At most five digits get here, so stol cannot overflow; the range check keeps the later cast
    // to 16 bits exact.
    const long tolerance = std::stol(number);
    if (tolerance > 65535) return -1;
    const std::optional<std::filesystem::path> file = dos.host_path(path);
    if (!file || !std::filesystem::is_regular_file(*file)) return -1;

    std::vector<uint8_t> bytes;
    {
        std::ifstream in(*file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const SpoolFileContents recorded = read_spool_blocks(bytes);
    int16_t status = recorded.complete ? 0 : 1;  // a cut-short recording is plotted with a warning
    std::vector<SpoolBlock> result;
    switch (settings_.mode) {
        // This mode and file_gone return before the rewrite below. A forced status replaces 0 or
        // 1, but not the -1 of a refused command.
        case ClipperMode::keep_file: return settings_.forced_status.value_or(status);
        case ClipperMode::file_gone:
            std::filesystem::remove(*file);
            return settings_.forced_status.value_or(status);
        case ClipperMode::keep_lines:
        case ClipperMode::retag_lines: {
            std::vector<SpoolRecord> lines;
            for (const SpoolBlock& b : recorded.blocks)
                if (b.tag == TAG_LINES || settings_.mode == ClipperMode::retag_lines)
                    lines.insert(lines.end(), b.records.begin(), b.records.end());
            for (SpoolRecord& r : lines) r.pen = pen_of(r.pen);
            result = line_blocks(lines);
            break;
        }
        default: result = reference_clip(recorded.blocks, uint16_t(tolerance)); break;
    }
    if (settings_.mode == ClipperMode::zero_count) {
        result.insert(result.begin(), {TAG_LINES, {}});
        result.push_back({TAG_LINES, {}});
    }
    if (settings_.mode == ClipperMode::count_2501) result = pad_to_one_block(result, 2501);
    if (settings_.mode == ClipperMode::count_5462) result = pad_to_one_block(result, 5462);
    std::vector<uint8_t> out = write_spool_blocks(result);
    // A record has 12 bytes and the result never ends in an empty block here, so losing 5 bytes
    // leaves 7 of the last record.
    if (settings_.mode == ClipperMode::truncated_tail && !out.empty()) out.resize(out.size() > 5 ? out.size() - 5 : 0);
    // Rewritten in place: the same file, never removed or renamed.
    std::ofstream rewrite(*file, std::ios::binary | std::ios::trunc);
    rewrite.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!rewrite) return -1;
    return settings_.forced_status.value_or(status);
}

}  // namespace host
