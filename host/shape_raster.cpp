/*
 * Turns filled outlines and stroked paths into horizontal runs of dots inside a clip window.
 * fill_rings finds where each row crosses the rings and fills between pairs of crossings.
 * stroke_path cuts the path into dashes, then plots thin pieces dot by dot and breaks wide ones
 * into small areas that go through fill_rings. Both end in merged, so callers get spans sorted by
 * row and free of overlaps. arc_points supplies curves as chains of short chords in the same Ring
 * form.
 */
#include "shape_raster.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr double PI = 3.14159265358979323846;
// Corners sharper than about 14.4 degrees, where 1 / sin(half the angle) exceeds 8, are bevelled
// so that their tips do not run far out.
constexpr double MITER_LIMIT = 8;

// Sorts the spans by row and joins those that overlap or touch.
std::vector<Span> merged(std::vector<Span> spans) {
    // In this order a span can only join the last one put out, so one comparison per span is
    // enough.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.y != b.y ? a.y < b.y : a.x_left < b.x_left;
    });
    std::vector<Span> out;
    for (const Span& s : spans) {
        // The + 1 joins neighbours: 3..5 and 6..9 become 3..9. The max keeps the longer end when
        // one span lies inside another.
        if (!out.empty() && out.back().y == s.y && s.x_left <= out.back().x_right + 1)
            out.back().x_right = std::max(out.back().x_right, s.x_right);
        else out.push_back(s);
    }
    return out;
}

// The limits are inclusive. Coordinates stay long until they are cut to the window, so narrowing
// to 16 bits comes last. A reversed range adds nothing, which fill_rings relies on when no whole
// dot lies between two crossings.
void add_clipped(std::vector<Span>& out, long x0, long x1, long y, const ClipWindow& c) {
    if (y < c.y_min || y > c.y_max) return;
    x0 = std::max<long>(x0, c.x_min);
    x1 = std::min<long>(x1, c.x_max);
    if (x0 <= x1) out.push_back({int16_t(x0), int16_t(x1), int16_t(y)});
}

// The path cut into the pieces its dash pattern leaves drawn; a solid path
// stays one piece (closed when the path is).
std::vector<Ring> dash_pieces(Ring path, bool closed, const std::vector<double>& pattern, bool& pieces_closed) {
    // Dashes are open pieces even on a closed path; the caller must use this flag and not its own.
    pieces_closed = closed && pattern.empty();
    if (pattern.empty()) return {path};
    // Repeating the first point makes the closing edge one of the segments walked below.
    if (closed && !path.empty()) path.push_back(path.front());
    std::vector<Ring> pieces;
    size_t element = 0;
    // The length still to go in the current dash or gap. It carries over from segment to segment,
    // so the pattern does not restart at corners.
    double left = pattern[0];
    bool on = true;
    Ring current{path.empty() ? Spot{0, 0} : path.front()};
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Spot p = path[i], q = path[i + 1];
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        double pos = 0;
        // Pattern 6, 3 on a segment of length 10 cuts at 6 and 9; the dash begun at 9 uses up 1
        // and takes its remaining 5 into the next segment.
        while (length - pos > left) {
            pos += left;
            const Spot cut{p.x + (q.x - p.x) * pos / length, p.y + (q.y - p.y) * pos / length};
            if (on) {
                current.push_back(cut);
                pieces.push_back(current);
            }
            current = {cut};
            on = !on;
            element = (element + 1) % pattern.size();
            left = pattern[element];
        }
        left -= length - pos;
        if (on) current.push_back(q);
    }
    if (on && current.size() > 1) {
        // A closed path whose dash runs on over its start is one dash there,
        // joined at the corner like any other.
        if (closed && !pieces.empty() && pieces.front().front().x == path.front().x &&
            pieces.front().front().y == path.front().y) {
            // The first piece's start point is skipped because current already ends on it.
            current.insert(current.end(), pieces.front().begin() + 1, pieces.front().end());
            pieces.front() = current;
        } else {
            pieces.push_back(current);
        }
    }
    return pieces;
}

// One dot wide: the dots nearest the segment, one per step along its longer axis.
void thin_segment(std::vector<Span>& out, Spot p, Spot q, const ClipWindow& c) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    // One step per dot of the longer axis leaves no holes, and both ends are included. From 0,0 to
    // 4,2 the dots are 0,0, 1,1, 2,1, 3,2 and 4,2; a segment of no length gives one dot.
    const long steps = std::lround(std::max(std::fabs(dx), std::fabs(dy)));
    for (long i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0 : double(i) / double(steps);
        const long x = std::lround(p.x + dx * t), y = std::lround(p.y + dy * t);
        add_clipped(out, x, x, y, c);
    }
}

// The areas a wide piece covers: a rectangle per segment (butt ends) and the
// mitred or bevelled corner at each inner vertex (and at the start of a closed piece).
std::vector<Ring> wide_piece(const Ring& piece, bool closed, double width) {
    // Repeated points are dropped, since normal divides by the segment's length.
    Ring pts;
    for (const Spot& s : piece)
        if (pts.empty() || s.x != pts.back().x || s.y != pts.back().y) pts.push_back(s);
    // The closing segment comes from wrapping the index, so a repeated start point at the end
    // would make a segment of length 0.
    if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    std::vector<Ring> areas;
    const size_t n = pts.size();
    if (n < 2) return areas;
    const double h = width / 2;
    const size_t segments = closed ? n : n - 1;
    // The unit vector at right angles to segment i; half the width along it, both ways, gives the
    // sides of the rectangle.
    auto normal = [&](size_t i) {
        const Spot p = pts[i], q = pts[(i + 1) % n];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        return Spot{-(q.y - p.y) / len, (q.x - p.x) / len};
    };
    for (size_t i = 0; i < segments; ++i) {
        const Spot p = pts[i], q = pts[(i + 1) % n], nm = normal(i);
        areas.push_back({{p.x + nm.x * h, p.y + nm.y * h},
                         {q.x + nm.x * h, q.y + nm.y * h},
                         {q.x - nm.x * h, q.y - nm.y * h},
                         {p.x - nm.x * h, p.y - nm.y * h}});
    }
    const size_t first_join = closed ? 0 : 1, last_join = closed ? n : n - 1;
    for (size_t v = first_join; v < last_join; ++v) {
        // For a closed piece, vertex 0 takes the last segment as the incoming one; for an open
        // piece, vertex 1 joins segments 0 and 1.
        const size_t in = (v + segments - 1) % segments, out = v % segments;
        const Spot n1 = normal(in), n2 = normal(out), at = pts[v];
        const double cross = n1.x * n2.y - n1.y * n2.x;
        // The normals are parallel, so the turn has no outer side to fill.
        if (std::fabs(cross) < 1e-9) continue;
        const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
        const Spot o1{at.x + side * n1.x * h, at.y + side * n1.y * h};
        const Spot o2{at.x + side * n2.x * h, at.y + side * n2.y * h};
        const double dot = n1.x * n2.x + n1.y * n2.y;
        // The miter's length over the width is 1 / sin(half the angle between the segments).
        const double half_sin = std::sqrt(std::max(0.0, (1 + dot) / 2));
        if (half_sin > 0 && 1 / half_sin <= MITER_LIMIT) {
            // With width 2 and a corner at 10,0 from direction 1,0 to 0,1, o1 is 10,-1, o2 is 11,0
            // and the tip m is 11,-1.
            const Spot m{at.x + side * h * (n1.x + n2.x) / (1 + dot), at.y + side * h * (n1.y + n2.y) / (1 + dot)};
            areas.push_back({at, o1, m, o2});
        } else {
            areas.push_back({at, o1, o2});
        }
    }
    return areas;
}

}  // namespace

// Drawn and blank lengths in turn, drawn first, in line widths. Each list needs an even count:
// dash_pieces flips between dash and gap apart from the index, so an odd list would swap the two
// on every round.
std::vector<int> dash_pattern(int style) {
    switch (style) {
        case 1: return {6, 3};
        case 2: return {8, 3};
        case 3: return {3, 3};
        case 4: return {10, 3};
        case 5: return {8, 3, 3, 3};
        case 6: return {8, 3, 3, 3, 3, 3};
        case 7: return {6, 3, 6, 3, 3, 3};
        default: return {};
    }
}

std::vector<Span> fill_rings(const std::vector<Ring>& rings, ClipWindow clip) {
    double low = 1e9, high = -1e9;
    for (const Ring& r : rings)
        for (const Spot& s : r) low = std::min(low, s.y), high = std::max(high, s.y);
    std::vector<Span> out;
    // Without points the starting limits stay crossed and nothing is filled.
    if (low > high) return out;
    const long first = std::max<long>(long(std::ceil(low)), clip.y_min);
    const long last = std::min<long>(long(std::floor(high)), clip.y_max);
    std::vector<double> crossings;
    for (long y = first; y <= last; ++y) {
        crossings.clear();
        for (const Ring& r : rings)
            for (size_t i = 0; i < r.size(); ++i) {
                // The last point connects back to the first, so rings need not repeat their start.
                const Spot a = r[i], b = r[(i + 1) % r.size()];
                // Half-open in y, so a vertex on the row is crossed once.
                if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y))
                    crossings.push_back(a.x + (double(y) - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        std::sort(crossings.begin(), crossings.end());
        // Inside runs from an even crossing to the next odd one, so a ring within another leaves a
        // hole. Crossings 2.3, 5.7, 8 and 9.5 give 3..5 and 8..9. A ring from y 0 to 4 fills rows
        // 0 to 3, as row 4 has no crossings.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            add_clipped(out, long(std::ceil(crossings[i])), long(std::floor(crossings[i + 1])), y, clip);
    }
    return merged(out);
}

std::vector<Span> stroke_path(const Ring& points, bool closed, int width, int style, ClipWindow clip) {
    const bool thin = width <= 1;
    std::vector<double> pattern;
    // Dashes grow with the line: 6, 3 at width 4 becomes 24, 12. Widths of 1 or less use the plain
    // lengths.
    for (int d : dash_pattern(style)) pattern.push_back(double(d) * (thin ? 1 : width));
    bool pieces_closed = false;
    const std::vector<Ring> pieces = dash_pieces(points, closed, pattern, pieces_closed);
    std::vector<Span> out;
    for (const Ring& piece : pieces) {
        if (thin) {
            for (size_t i = 0; i + 1 < piece.size(); ++i) thin_segment(out, piece[i], piece[i + 1], clip);
            if (pieces_closed && piece.size() > 1) thin_segment(out, piece.back(), piece.front(), clip);
            continue;
        }
        for (const Ring& area : wide_piece(piece, pieces_closed, width)) {
            // Each area is filled by itself, because in one fill_rings call overlapping areas
            // would cancel out where they meet; merged joins the results.
            const std::vector<Span> s = fill_rings({area}, clip);
            out.insert(out.end(), s.begin(), s.end());
        }
    }
    return merged(out);
}

Ring arc_points(int cx, int cy, int rx, int ry, int start, int end, int rotation) {
    // Angles are tenths of a degree. An end below the start is moved on by whole turns: 2700 to
    // 900 becomes 2700 to 4500, half a turn.
    double a0 = start, a1 = end;
    while (a1 < a0) a1 += 3600;
    const double t0 = a0 * PI / 1800, t1 = a1 * PI / 1800, turn = rotation * PI / 1800;
    const double r = std::max(std::abs(rx), std::abs(ry));
    // Chords that stay within a fifth of a dot of the curve.
    const double step = r > 0.2 ? 2 * std::acos(1 - 0.2 / r) : PI / 2;
    const int n = std::max(1, int(std::ceil((t1 - t0) / step)));
    Ring out;
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        // The point is found on the unturned ellipse, rotated about its centre and then moved to
        // cx, cy.
        out.push_back({cx + ex * std::cos(turn) - ey * std::sin(turn), cy + ex * std::sin(turn) + ey * std::cos(turn)});
    }
    return out;
}

}  // namespace host
