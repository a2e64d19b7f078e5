/*
 * Turns a run of HP-GL/2 bytes into dots on a page. The run loop splits the bytes into two-letter
 * commands with number lists, and the dispatcher checks each list and either changes state or
 * draws. Pen moves become strokes, or vertices while polygon mode is on, and a stored polygon
 * waits for FP. Both strokes and fills flip user y into page rows and end in one paint routine,
 * which applies window, shading and transparency. State lasts from one run to the next until IN,
 * so a drawing may be split by escape sequences.
 */
#include "host/decoders/hpgl2_renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace decoders {
namespace {

// Shading: a dot takes ink when its cell of this 4 x 4 order is below the percentage.
const int SHADE_ORDER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// The threshold is in whole percents: order 7 gives 750 / 16 = 46 and order 8 gives 53, so 50
// percent inks 8 of the 16 cells. Order 0 gives 3 and order 15 gives 96, so 3 percent or less inks
// nothing and 97 or more inks every dot.
bool shaded(int x, int y, int percent) { return (SHADE_ORDER[y & 3][x & 3] * 100 + 50) / 16 < percent; }

bool starts_number(uint8_t c) { return std::isdigit(c) || c == '-' || c == '+' || c == '.'; }
bool is_blank(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Gathers the longest run of digits, signs and points, then demands that std::stod uses all of it.
// "10-5" is therefore an error, not two numbers.
double read_number(StreamReader& in) {
    std::string digits;
    while (!in.done() && starts_number(in.peek())) digits += char(in.next("a number"));
    try {
        size_t used = 0;
        const double v = std::stod(digits, &used);
        if (used == digits.size()) return v;
    } catch (const std::exception&) {
    }
    // Stepping back by the length of the text makes the error point at the number's first
    // character.
    throw DecodeError(in.offset() - digits.size(), "malformed number \"" + digits + "\"");
}

}  // namespace

// frame_top_ and the window corners keep their old values; scaled_ and window_ tell whether they
// count.
void Hpgl2Renderer::reset() {
    scaled_ = false;
    pen_x_ = pen_y_ = 0;
    pen_down_ = false;
    pen_ = 0;
    transparent_ = true;
    pen_width_mm_ = 0.35;
    line_percent_ = fill_percent_ = 100;
    window_ = false;
    polygon_mode_ = false;
    polygon_.clear();
}

void Hpgl2Renderer::run(StreamReader& in, PrintedPage& page) {
    while (!in.done()) {
        const uint8_t c = in.peek();
        // ESC stays unread for the caller, which takes over from there.
        if (c == 0x1B) return;
        if (is_blank(c) || c == ';') {
            in.next("HP-GL/2");
            continue;
        }
        const size_t at = in.offset();
        const uint8_t a = in.next("a command");
        if (!std::isalpha(a)) in.fail_last("byte outside any HP-GL/2 command");
        const uint8_t b = in.next("a command");
        if (!std::isalpha(b)) in.fail_last("HP-GL/2 command without its second letter");
        const std::string name{char(std::toupper(a)), char(std::toupper(b))};
        std::vector<double> params;
        for (;;) {
            while (!in.done() && is_blank(in.peek())) in.next("parameters");
            // The end of the stream also ends the list, and the command still runs with what it
            // has.
            if (in.done()) break;
            const uint8_t p = in.peek();
            if (starts_number(p)) {
                params.push_back(read_number(in));
                while (!in.done() && is_blank(in.peek())) in.next("parameters");
                // One comma is taken after a number, so "1,2" and "1 2" read alike and a trailing
                // comma passes. In "1,,2" the second comma reaches the error below.
                if (!in.done() && in.peek() == ',') in.next("parameters");
                continue;
            }
            if (p == ';') {
                in.next("parameters");
                break;
            }
            if (std::isalpha(p) || p == 0x1B) break;  // the next command ends the list
            in.next("parameters");
            in.fail_last("byte inside the parameters of " + name);
        }
        command(in, name, params, at, page);
    }
}

void Hpgl2Renderer::command(StreamReader& in, const std::string& name, const std::vector<double>& p, size_t at,
                            PrintedPage& page) {
    // Errors from here on carry the offset of the command's first letter, not of the bad
    // parameter.
    auto fail = [&](const std::string& what) -> void { throw DecodeError(at, name + ": " + what); };
    auto count_is = [&](std::initializer_list<size_t> counts) {
        if (std::find(counts.begin(), counts.end(), p.size()) == counts.end())
            fail(std::to_string(p.size()) + " parameters");
    };
    if (name == "IN") {
        count_is({0});
        reset();
    } else if (name == "SP") {
        count_is({0, 1});
        // SP without a number selects pen 0, with which strokes and fills draw nothing.
        pen_ = p.empty() ? 0 : int(p[0]);
    } else if (name == "PU" || name == "PD") {
        if (p.size() % 2 != 0) fail("an odd number of coordinates");
        move_to(in, p, at, name == "PD", page);
    } else if (name == "TR") {
        count_is({0, 1});
        transparent_ = p.empty() || p[0] != 0;
    } else if (name == "SC") {
        count_is({0, 4});
        if (p.empty()) {
            scaled_ = false;
        } else {
            if (p[0] != 0 || p[2] != 0 || p[1] <= 0 || p[3] <= 0) fail("scaling other than 0,X,0,Y");
            scaled_ = true;
            // Only Y is needed later: after SC0,2400,0,3150 user y 3150 is page row 0 and user y 0
            // is row 3150. X is checked but not kept, as x needs no conversion.
            frame_top_ = int(p[3]);
        }
    } else if (name == "IW") {
        count_is({0, 4});
        window_ = !p.empty();
        if (window_) {
            window_x0_ = int(p[0]);
            window_y0_ = int(p[1]);
            window_x1_ = int(p[2]);
            window_y1_ = int(p[3]);
        }
    } else if (name == "LT") {
        if (!p.empty()) fail("a line pattern (only solid lines are drawn)");
    } else if (name == "LA") {
        if (p.size() % 2 != 0) fail("an odd number of parameters");
    } else if (name == "WU") {
        count_is({0, 1});
        if (!p.empty() && p[0] != 0) fail("relative pen widths");
    } else if (name == "PW") {
        count_is({0, 1, 2});
        pen_width_mm_ = p.empty() ? 0.35 : p[0];
        if (pen_width_mm_ < 0) fail("a negative pen width");
    } else if (name == "SV") {
        count_is({0, 1, 2});
        if (p.empty() || p[0] == 0) line_percent_ = 100;
        else if (p[0] == 1 && p.size() == 2 && p[1] >= 0 && p[1] <= 100) line_percent_ = int(p[1]);
        else fail("screen other than a shading percentage");
    } else if (name == "FT") {
        count_is({0, 1, 2});
        if (p.empty() || p[0] == 1 || p[0] == 2) fill_percent_ = 100;
        else if (p[0] == 10 && p.size() == 2 && p[1] >= 0 && p[1] <= 100) fill_percent_ = int(p[1]);
        else fail("fill type other than solid or shading");
    } else if (name == "PM") {
        count_is({0, 1});
        const int mode = p.empty() ? 0 : int(p[0]);
        if (mode == 0) {
            if (polygon_mode_) fail("polygon mode entered twice");
            polygon_mode_ = true;
            // The first sub-polygon starts at the current pen position, so polygon_.back() and its
            // first point exist for every move made in polygon mode.
            polygon_ = {{{pen_x_, pen_y_}}};
        } else if (!polygon_mode_) {
            fail("outside polygon mode");
        } else if (mode == 1) {
            // PM1 opens the next sub-polygon at the pen; the previous one needs no closing point,
            // since filling joins its last vertex to its first.
            polygon_.push_back({{pen_x_, pen_y_}});
        } else if (mode == 2) {
            // The polygon is kept after PM2, so several FP commands can fill it.
            polygon_mode_ = false;
        } else {
            fail("unknown polygon mode");
        }
    } else if (name == "FP") {
        count_is({0, 1});
        if (!p.empty() && p[0] != 0) fail("the non-zero fill rule");
        if (polygon_mode_) fail("inside polygon mode");
        fill(page);
    } else {
        fail("unknown HP-GL/2 command");
    }
    (void)in;
}

void Hpgl2Renderer::move_to(StreamReader&, const std::vector<double>& p, size_t at, bool down, PrintedPage& page) {
    pen_down_ = down;
    // The flag lives for one command, so the first segment of each PD starts with a butt end and
    // only later ones get a round join.
    bool joined = false;  // a pen-down segment just ended at the pen: round join
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        const Point q{p[i], p[i + 1]};
        if (polygon_mode_) {
            // In polygon mode pen-down points extend the current outline. A pen-up move shifts a
            // start point that has no line yet, otherwise it opens a new outline: PM0 at 0,0, then
            // PU10,10 and PD20,10 leaves 10,10 and 20,10.
            if (down) polygon_.back().push_back(q);
            else if (polygon_.back().size() == 1) polygon_.back()[0] = q;
            else polygon_.push_back({q});
        } else if (down) {
            if (!scaled_) throw DecodeError(at, "drawing before SC sets the frame");
            stroke({pen_x_, pen_y_}, q, joined, page);
            joined = true;
        }
        pen_x_ = q.x;
        pen_y_ = q.y;
    }
}

bool Hpgl2Renderer::inside_window(int x, int y) const {
    if (!window_) return true;
    // The window is in user units, so the page row is turned back into user y; dots on the borders
    // are inside.
    const int uy = frame_top_ - y;
    return x >= window_x0_ && x <= window_x1_ && uy >= window_y0_ && uy <= window_y1_;
}

void Hpgl2Renderer::paint(PrintedPage& page, int x, int y, int percent) const {
    // Shading uses page coordinates, not the shape's own, so the patterns of adjoining shapes line
    // up.
    if (x < 0 || y < 0 || !inside_window(x, y)) return;
    if (shaded(x, y, percent)) page.set(x, y, INK_K);
    else if (!transparent_) page.set(x, y, 0);
}

void Hpgl2Renderer::stroke(const Point& a_user, const Point& b_user, bool join_at_a, PrintedPage& page) const {
    if (pen_ == 0) return;  // pen 0 draws nothing
    const double units = page.x_units_per_inch ? page.x_units_per_inch : 300;
    // Half the pen width in dots: 0.35 mm at 300 per inch gives about 2.07. The small addition
    // keeps dots lying exactly on the edge, and lets a zero-width pen still mark dots on the line
    // itself.
    const double r = pen_width_mm_ / 25.4 * units / 2 + 1e-9;
    const double ax = a_user.x, ay = frame_top_ - a_user.y, bx = b_user.x, by = frame_top_ - b_user.y;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const int x0 = int(std::floor(std::min(ax, bx) - r)), x1 = int(std::ceil(std::max(ax, bx) + r));
    const int y0 = int(std::floor(std::min(ay, by) - r)), y1 = int(std::ceil(std::max(ay, by) + r));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x - ax, py = y - ay;
            bool on = false;
            if (length2 == 0 || join_at_a) on = px * px + py * py <= r * r;  // a dot, or a round join
            if (!on && length2 > 0) {
                // t is the dot's place along the segment, 0 at a and 1 at b.
                const double t = (px * dx + py * dy) / length2;  // butt ends: only beside the segment
                // The cross product is the distance from the line times the segment length, so
                // comparing squares needs no root. For a segment from 0,0 to 10,0 and r 2.07, a
                // dot at 4,2 gives 400 against about 427 and is drawn; 4,3 gives 900 and is not.
                const double cross = px * dy - py * dx;
                on = t >= 0 && t <= 1 && cross * cross <= r * r * length2;
            }
            if (on) paint(page, x, y, line_percent_);
        }
}

// Even-odd over all sub-polygons; a dot on an outline is inside.
void Hpgl2Renderer::fill(PrintedPage& page) const {
    if (pen_ == 0 || polygon_.empty()) return;
    struct Edge {
        double x0, y0, x1, y1;
    };
    // Edges are held in page rows, and the modulo closes each sub-polygon. A lone point becomes a
    // horizontal edge of zero length.
    std::vector<Edge> edges;
    double top = 1e18, bottom = -1e18;
    for (const auto& sub : polygon_)
        for (size_t i = 0; i < sub.size(); ++i) {
            const Point& a = sub[i];
            const Point& b = sub[(i + 1) % sub.size()];
            edges.push_back({a.x, frame_top_ - a.y, b.x, frame_top_ - b.y});
            top = std::min({top, frame_top_ - a.y});
            bottom = std::max({bottom, frame_top_ - a.y});
        }
    for (int y = int(std::ceil(top)); y <= int(std::floor(bottom)); ++y) {
        std::vector<double> crossings;
        std::vector<std::pair<int, int>> spans;
        for (const Edge& e : edges) {
            const double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            if (e.y0 == e.y1) {
                // A horizontal edge gives no crossing, so its dots are added directly as a span.
                if (e.y0 == y) spans.push_back({int(std::ceil(std::min(e.x0, e.x1))), int(std::floor(std::max(e.x0, e.x1)))});
                continue;
            }
            if (y < lo || y > hi) continue;
            const double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            if (x == std::floor(x)) spans.push_back({int(x), int(x)});  // the outline passes through the dot
            // Where edges over rows 0 to 10 and 10 to 20 meet, only the second counts at row 10;
            // counting both would upset the pairing.
            if (y < hi) crossings.push_back(x);  // half-open: a vertex counts once
        }
        std::sort(crossings.begin(), crossings.end());
        // Crossings pair up as entry and exit: 2.3 and 7.8 give dots 3 to 7, while 5.2 and 5.7
        // give the empty span 6 to 5.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            spans.push_back({int(std::ceil(crossings[i])), int(std::floor(crossings[i + 1]))});
        std::vector<std::pair<int, int>> merged = spans;
        std::sort(merged.begin(), merged.end());
        // Spans are sorted by start and may overlap; after 2 to 5, a span 4 to 8 goes on from 6,
        // so each dot is painted once.
        int done = -1000000;
        for (auto [a, b] : merged)
            for (int x = std::max(a, done + 1); x <= b; ++x) {
                paint(page, x, y, fill_percent_);
                done = x;
            }
    }
}

}  // namespace decoders
