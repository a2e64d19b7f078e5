// Spooled plotting, while the host draws: nothing goes to the plotter; every
// primitive becomes a tagged block of segments in the page's spool file.
#include "framework/dos_file.h"
#include "framework/far_memory.h"
#include "hpgl.h"
#include "spool.h"

SpoolFile spool_file;
SpoolBlock<SPOOL_BLOCK_CAPACITY> spool_block;

namespace {
// Spans and rectangles have blocks of their own, so the records of an
// unfinished compound path in spool_block stay intact.
SpoolBlock<4> rect_block;
SpoolBlock<1> span_block;

SegmentRecord record_of(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t pen) {
    return {x1, y1, x2, y2, pen, hpgl_info.line_style, (uint16_t)hpgl_info.line_width};
}

// Writes only to a created file; a failed or short write is reported as
// dropped segments (the page is still plotted).
template <uint16_t N> void write_block(const SpoolBlock<N>& block) {
    if (spool_file.handle <= 0) return;
    const uint16_t bytes = (uint16_t)(SPOOL_BLOCK_HEADER_BYTES + block.count * sizeof(SegmentRecord));
    const int16_t written = file_write((uint16_t)spool_file.handle, FarPtr<const SpoolBlock<N>>::near(&block).template as<const uint8_t>(), bytes);
    if (written != (int16_t)bytes) spool_file.warning = WARN_SEGMENTS_DROPPED;
}

// Adds the segments of a point list to spool_block from record `first` on.
void add_segments(uint16_t first, uint16_t n, FarPtr<const int16_t> points, uint16_t closed) {
    uint16_t k = first;
    const uint8_t pen = current_pen();
    if (n != 0) {
        for (uint16_t i = 0; i + 1 < n; ++i)
            spool_block.records[k++] =
                record_of(points.get(2 * i), points.get(2 * i + 1), points.get(2 * i + 2), points.get(2 * i + 3), pen);
        if (closed == 1)
            spool_block.records[k++] =
                record_of(points.get(2 * (n - 1)), points.get(2 * (n - 1) + 1), points.get(0), points.get(1), pen);
    }
    spool_block.count = k;
}

void spool_write_segments(uint16_t n, FarPtr<const int16_t> points, uint16_t closed, uint16_t tag) {
    add_segments(0, n, points, closed);
    spool_block.tag = tag;
    write_block(spool_block);
}

void spool_append_segments(uint16_t n, FarPtr<const int16_t> points, uint16_t closed) {
    add_segments(spool_block.count, n, points, closed);
}

// An area: under outline mode an opaque white under-fill and then its lines,
// else one fill block (white for pen 8).
template <uint16_t N> void write_area(SpoolBlock<N>& block) {
    if (hpgl_settings.outline_mode != 0) {
        block.tag = SPOOL_TAG_WHITE_FILL;
        write_block(block);
        block.tag = SPOOL_TAG_LINES;
    } else {
        block.tag = current_pen() == WHITE_PEN ? SPOOL_TAG_WHITE_FILL : SPOOL_TAG_FILL;
    }
    write_block(block);
}

// Records accumulated for an unfinished compound path.
uint16_t path_records() { return path_state == PATH_ACCUMULATING ? spool_block.count : 0; }

// Whether a point list still fits the block buffer beside the path's records;
// computed in 32 bits, so no count wraps past the test.
bool fits(uint16_t n) {
    if ((uint32_t)n + path_records() + 1 >= SPOOL_BLOCK_CAPACITY) {
        spool_file.warning = WARN_SEGMENTS_DROPPED;
        return false;
    }
    return true;
}

void start_path_primitive() {
    if (path_state == PATH_OPENED) {
        spool_block.count = 0;
        path_state = PATH_ACCUMULATING;
    }
}
}  // namespace

uint16_t hpgl_spool_begin_band() {
    SpoolFile& f = spool_file;
    if (f.handle == 0) {
        // A page begun while an earlier one still waits for its page end: that
        // page end is given up, so its file is not left behind.
        if (f.on_disk) abandon_page_end();
        far_string_copy(FarPtr<char>::near(f.path), FarPtr<const char>::near(spool_directory));
        f.handle = file_create_unique(FarPtr<char>::near(f.path), 0);
        f.on_disk = f.handle > 0;
    }
    return f.handle < 0 ? 1 : 0;
}

void hpgl_spool_toggle_path() {
    switch (path_state) {
    case PATH_NONE: path_state = PATH_OPENED; break;
    case PATH_ACCUMULATING:
        write_area(spool_block);
        spool_block.count = 0;
        path_state = PATH_NONE;
        break;
    default: path_state = PATH_NONE; break;
    }
}

// A list of no points records nothing (a closed one would read before the list).
void hpgl_spool_polyline(uint16_t n, FarPtr<const int16_t> points, uint16_t closed) {
    if (n == 0 || !fits(n)) return;
    if (path_state != PATH_NONE) {
        start_path_primitive();
        spool_append_segments(n, points, closed);
        return;
    }
    const bool thick = (uint16_t)hpgl_info.line_width > hpgl_info.min_line_width;
    const bool white = current_pen() == WHITE_PEN;
    uint16_t tag = SPOOL_TAG_LINES;
    if (hpgl_settings.outline_mode == 0) {
        if (thick) tag = white ? SPOOL_TAG_THICK_WHITE : SPOOL_TAG_THICK;
        else if (white) return;
    }
    spool_write_segments(n, points, closed, tag);
}

void hpgl_spool_polygon(uint16_t n, FarPtr<const int16_t> points) {
    if (n == 0 || !fits(n)) return;
    if (path_state != PATH_NONE) {
        // A sub-polygon goes in without its closing segment.
        start_path_primitive();
        spool_append_segments(n, points, 0);
        return;
    }
    add_segments(0, n, points, 1);
    write_area(spool_block);
}

void hpgl_spool_rect(int16_t xl, int16_t yl, int16_t xr, int16_t yh) {
    const uint8_t pen = current_pen();
    rect_block.count = 4;
    rect_block.records[0] = record_of(xl, yl, xr, yl, pen);
    rect_block.records[1] = record_of(xr, yl, xr, yh, pen);
    rect_block.records[2] = record_of(xr, yh, xl, yh, pen);
    rect_block.records[3] = record_of(xl, yh, xl, yl, pen);
    write_area(rect_block);
}

void hpgl_spool_span(int16_t xl, int16_t xr, int16_t y) {
    const uint8_t pen = current_pen();
    span_block.tag = SPOOL_TAG_LINES;
    span_block.count = 1;
    span_block.records[0] = record_of(xl, y, xr, y, pen == WHITE_PEN ? (uint8_t)7 : pen);
    write_block(span_block);
}

void spool_delete_file() {
    if (!spool_file.on_disk) return;
    file_delete(FarPtr<const char>::near(spool_file.path));
    spool_file.on_disk = false;
}
