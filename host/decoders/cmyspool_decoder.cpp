/*
 * Turns a spool stream into page images, each pixel holding a mask of inks. The top level reads a
 * byte and branches: an escape leads to a vector job or sets the copies for the next raster page,
 * and 0x02 starts a raster page. Vector packets drive a painter that holds one open page until it
 * is ended; raster planes are read whole in the order yellow, magenta, cyan and then merged.
 * Finished pages collect in one list in stream order, and the last function turns them into a
 * PrintedJob.
 */
#include "host/decoders/cmyspool_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "host/decoders/stream_reader.h"

namespace decoders {
namespace {

constexpr uint8_t INK_ALL = INK_C | INK_M | INK_Y;
// Palette index to inks: white, black, red, green, blue, yellow, cyan, magenta.
constexpr uint8_t PALETTE_INK[8] = {0, INK_ALL, INK_M | INK_Y, INK_C | INK_Y, INK_C | INK_M, INK_Y, INK_C, INK_M};
constexpr int FIXED_ROW_BYTES = 216, FIXED_MARGIN_BYTES = 8;

// Packets by command byte: name and the word count they must carry (-1: any even count).
struct PacketKind {
    uint8_t byte;
    const char* name;
    int words;
};
constexpr PacketKind PACKETS[] = {
    {0x02, "start page", 10}, {0x04, "end page", 0},      {0x0C, "line", 4},         {0x12, "polygon", -1},
    {0x16, "box", 4},         {0x24, "colour code", 1},   {0x26, "line width", 1},   {0x28, "line colour", 1},
    {0x38, "fill colour", 1}, {0xFE, "end job", 0},
};

// Holds the one page being drawn. begin_page must come before any drawing, since it creates the
// image that dot writes to; the decoder ensures this through need_page. Coordinates count y
// upwards and only dot flips them.
class VectorPainter {
public:
    explicit VectorPainter(const CmyspoolDevice& d) : device_(d) {}
    bool page_open() const { return open_; }
    void begin_page() {
        page_ = PageImage(device_.width, device_.height);
        open_ = true;
    }
    PageImage end_page() {
        open_ = false;
        return std::move(page_);
    }
    void dot(int x, int y, uint8_t ink) {
        if (x < 0 || y < 0 || x >= device_.width || y >= device_.height) return;  // off the device: lost
        // Row 0 is the top, so y 0 on a device 4800 high lands in row 4799. Plain assignment makes
        // the latest shape win, and white (0) erases what was there.
        page_.at(x, device_.height - 1 - y) = ink;
    }
    void box(int x1, int y1, int x2, int y2, uint8_t ink) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        // Corners may come in either order and both are included. Clamping after the swaps leaves
        // an empty range for a box wholly off the device.
        x1 = std::max(x1, 0), y1 = std::max(y1, 0);
        x2 = std::min(x2, device_.width - 1), y2 = std::min(y2, device_.height - 1);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) dot(x, y, ink);
    }
    // A square pen of the line's width, centred on every dot of the line.
    void line(int x1, int y1, int x2, int y2, int width, uint8_t ink) {
        // An even width cannot be centred, so the extra dot goes to the higher side: width 4 gives
        // low 1 and high 2. Widths below 1 draw as 1.
        const int w = std::max(width, 1), low = (w - 1) / 2, high = w / 2;
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        // Bresenham's line with dy held negative, so one error term serves every slope. From (0,0)
        // to (2,1) err starts at 1 and the dots are (0,0), (1,1), (2,1).
        int err = dx + dy;
        for (int x = x1, y = y1;;) {
            if (w == 1) dot(x, y, ink);
            else box(x - low, y - low, x + high, y + high, ink);
            // Tested after painting, so the end dot is included and a line of no length still
            // gives one dot.
            if (x == x2 && y == y2) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
    // Even-odd fill at the dot rows, and the outline itself, so a polygon covers
    // the dots its corners name, as a box does.
    void polygon(const std::vector<std::pair<int, int>>& p, uint8_t ink) {
        if (p.empty()) return;
        int y_low = p[0].second, y_high = p[0].second;
        for (const auto& q : p) y_low = std::min(y_low, q.second), y_high = std::max(y_high, q.second);
        y_low = std::max(y_low, 0), y_high = std::min(y_high, device_.height - 1);
        for (int y = y_low; y <= y_high; ++y) {
            std::vector<double> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                const auto [xa, ya] = p[i];
                const auto [xb, yb] = p[(i + 1) % p.size()];
                // Each edge includes its lower end and leaves out its upper one, so a corner the
                // outline passes through counts once and crossings come in pairs. Horizontal edges
                // never match, which also keeps yb - ya from being 0 in the division.
                if ((ya <= y && y < yb) || (yb <= y && y < ya)) xs.push_back(xa + double(y - ya) * (xb - xa) / (yb - ya));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = int(std::ceil(xs[i])); x <= int(std::floor(xs[i + 1])); ++x) dot(x, y, ink);
        }
        // Draws what the half-open scan leaves out: for a square from (0,0) to (4,4) the scan
        // fills rows 0 to 3 and the outline adds row 4. A single corner gives one dot.
        for (size_t i = 0; i < p.size(); ++i)
            line(p[i].first, p[i].second, p[(i + 1) % p.size()].first, p[(i + 1) % p.size()].second, 1, ink);
    }

private:
    // Held by reference, here and in the decoder, so the device must outlive both.
    const CmyspoolDevice& device_;
    PageImage page_;
    bool open_ = false;
};

// Reads the stream once, front to back; run() hands its pages away, so an object serves one
// stream. Pen width and inks stay in force across pages and jobs until a packet changes them.
class CmyspoolDecoder {
public:
    CmyspoolDecoder(const CmyspoolDevice& d, const std::vector<uint8_t>& s) : device_(d), in_(s), painter_(d) {}

    std::vector<PageImage> run() {
        while (!in_.done()) {
            const uint8_t b = in_.next("the stream");
            if (b == 0x1B) {
                const uint8_t second = in_.next("an escape");
                if (second == 0x1B) vector_job();
                else if (second == 0x11) copies_command();
                else in_.fail_last("an escape that is neither the vector prefix nor the copies command");
            } else if (b == 0x02) {
                raster_page();
            } else {
                in_.fail_last("a byte outside any page");
            }
        }
        return std::move(pages_);
    }

private:
    void copies_command() {
        if (in_.next("the copies command") != 0) in_.fail_last("a copies command not of the form 1B 11 00 n 00");
        const uint8_t n = in_.next("the copies command");
        if (in_.next("the copies command") != 0) in_.fail_last("a copies command not of the form 1B 11 00 n 00");
        // n counts the extra copies: 0 gives one page, 2 gives three.
        copies_ = n + 1;
    }

    // Packets from a vector prefix up to the end of the job or of the stream; the
    // zero bytes some printers take after a job end are allowed there.
    void vector_job() {
        bool ended = false;
        while (!in_.done()) {
            const size_t at = in_.offset();
            const uint8_t command = in_.peek();
            if (command == 0x1B) return;  // the prefix again, ahead of another copy or job
            if (ended && command == 0x00) {
                in_.next("padding");
                continue;
            }
            in_.next("a packet");
            const PacketKind* kind = nullptr;
            for (const PacketKind& k : PACKETS)
                if (k.byte == command) kind = &k;
            if (!kind) in_.fail_last("an unknown vector command");
            size_t count = in_.next("a packet's count");
            if (count == 0xFF) count = in_.next_word("a packet's long count");
            // Checked before the words are read, so packet() can index w without a test of its
            // own. For a polygon an even count means whole x, y pairs.
            if (kind->words >= 0 ? count != size_t(kind->words) : count % 2 != 0)
                throw DecodeError(at, std::string("a ") + kind->name + " packet of " + std::to_string(count) + " words");
            std::vector<int> w(count);
            // Words are signed: 0xFFFF becomes -1, so shapes may start off the device.
            for (int& v : w) v = int16_t(in_.next_word(std::string("a ") + kind->name + " packet"));
            // Any packet but the job end clears this again, so zero padding is accepted only
            // straight after a job end.
            ended = packet(command, w, at);
        }
        if (painter_.page_open()) throw DecodeError(in_.offset(), "the stream ends inside a vector page");
    }

    uint8_t ink_of(int index, size_t at) {
        if (index < 0 || index > 7) throw DecodeError(at, "palette index " + std::to_string(index) + " is not 0..7");
        return PALETTE_INK[index];
    }

    void need_page() {
        // A drawing or end page packet without a start page opens one here, so an end page alone
        // still yields a blank page.
        if (!painter_.page_open()) painter_.begin_page();
    }

    // True after the job's end.
    bool packet(uint8_t command, const std::vector<int>& w, size_t at) {
        switch (command) {
            case 0x02:
                if (painter_.page_open() && drawn_) throw DecodeError(at, "a start page inside a drawn page");
                painter_.begin_page();
                drawn_ = false;
                break;
            case 0x04:
                need_page();
                pages_.push_back(painter_.end_page());
                drawn_ = false;
                break;
            case 0x0C:
                need_page();
                painter_.line(w[0], w[1], w[2], w[3], width_, line_ink_);
                drawn_ = true;
                break;
            case 0x12: {
                need_page();
                std::vector<std::pair<int, int>> p;
                for (size_t i = 0; i + 1 < w.size(); i += 2) p.push_back({w[i], w[i + 1]});
                painter_.polygon(p, fill_ink_);
                drawn_ = true;
                break;
            }
            case 0x16:
                need_page();
                painter_.box(w[0], w[1], w[2], w[3], fill_ink_);
                drawn_ = true;
                break;
            case 0x24:
                if (w[0] != 1) throw DecodeError(at, "a colour code other than 1");
                break;
            case 0x26: width_ = w[0]; break;
            case 0x28: line_ink_ = ink_of(w[0], at); break;
            case 0x38: fill_ink_ = ink_of(w[0], at); break;
            case 0xFE:
                if (painter_.page_open() && drawn_) throw DecodeError(at, "the job ends inside a drawn page");
                return true;
        }
        return false;
    }

    // One plane's rows up to its end byte.
    std::vector<std::vector<uint8_t>> plane(uint8_t end_byte, const char* name) {
        std::vector<std::vector<uint8_t>> rows;
        for (;;) {
            const size_t at = in_.offset();
            const uint8_t b = in_.next(std::string("the ") + name + " plane");
            if (b == end_byte) return rows;
            if (b == 0x0A) {
                // A blank row is kept as an empty vector, because the position in rows is the
                // row's y on the page.
                rows.emplace_back();
                continue;
            }
            if (b != 0x1B) in_.fail_last(std::string("a byte that begins no row record in the ") + name + " plane");
            const uint8_t form = in_.next("a row record");
            if (form == 0x4B) {
                const int n = in_.next("a raw row's count") << 8 | in_.next("a raw row's count");
                const uint8_t* data = in_.take(size_t(n), "a raw row");
                std::vector<uint8_t> row(data, data + n);
                if (device_.records == CmyspoolRecords::fixed_rows) {
                    if (n != FIXED_ROW_BYTES) throw DecodeError(at, "a row of " + std::to_string(n) + " bytes, not 216");
                    // The margin must be blank and is then cut off, so byte 8 of the record
                    // becomes dots 0 to 7; 208 bytes remain.
                    for (int i = 0; i < FIXED_MARGIN_BYTES; ++i)
                        if (row[size_t(i)] != 0) throw DecodeError(at, "ink in the row's left margin");
                    row.erase(row.begin(), row.begin() + FIXED_MARGIN_BYTES);
                }
                rows.push_back(std::move(row));
            } else if (form == 0x4C) {
                if (device_.records != CmyspoolRecords::as_stored)
                    throw DecodeError(at, "a run-length row, which this printer is never sent");
                if (in_.next("a run-length row") != 0) in_.fail_last("a run-length row whose third byte is not 0");
                const int k = in_.next("a run-length row's pair count");
                std::vector<uint8_t> row;
                for (int i = 0; i < k; ++i) {
                    // A run's count is one less than its length: 3 and 0xFF give four bytes, 32
                    // inked dots.
                    const int count = in_.next("a run pair");
                    row.insert(row.end(), size_t(count + 1), in_.next("a run pair"));
                }
                rows.push_back(std::move(row));
            } else {
                in_.fail_last("an unknown row record form");
            }
        }
    }

    void raster_page() {
        const size_t at = in_.offset() - 1;
        // These calls must stay in this order: each one takes its plane from the shared reader,
        // and the first two end with 0x0C, the last with 0x04.
        const auto yellow = plane(0x0C, "yellow");
        const auto magenta = plane(0x0C, "magenta");
        const auto cyan = plane(0x04, "cyan");
        if (yellow.size() != magenta.size() || magenta.size() != cyan.size())
            throw DecodeError(at, "planes of " + std::to_string(yellow.size()) + ", " + std::to_string(magenta.size()) +
                                      " and " + std::to_string(cyan.size()) + " rows");
        PageImage page(device_.width, int(cyan.size()));
        const std::pair<const std::vector<std::vector<uint8_t>>*, uint8_t> planes[] = {
            {&yellow, INK_Y}, {&magenta, INK_M}, {&cyan, INK_C}};
        for (const auto& [rows, ink] : planes) {
            for (size_t y = 0; y < rows->size(); ++y) {
                const std::vector<uint8_t>& row = (*rows)[y];
                for (size_t i = 0; i < row.size(); ++i)
                    for (int bit = 0; bit < 8; ++bit) {
                        if (!(row[i] & (0x80 >> bit))) continue;
                        const int x = int(i) * 8 + bit;
                        // Only set bits are tested, so zero padding past the width is accepted: a
                        // fixed row keeps 1664 dots on a device 1600 wide.
                        if (x >= device_.width) throw DecodeError(at, "ink past the device's width");
                        // Inks add up here, unlike in dot(): yellow with cyan gives the palette's
                        // green.
                        page.at(x, int(y)) |= ink;
                    }
            }
        }
        for (int c = 0; c < copies_; ++c) pages_.push_back(page);
        // The count holds for one raster page only; vector pages never read it.
        copies_ = 1;
    }

    const CmyspoolDevice& device_;
    StreamReader in_;
    VectorPainter painter_;
    std::vector<PageImage> pages_;
    int copies_ = 1;
    int width_ = 1;
    uint8_t line_ink_ = INK_ALL, fill_ink_ = INK_ALL;
    bool drawn_ = false;
};

}  // namespace

std::optional<CmyspoolDevice> cmyspool_device_of(const std::string& deliverable) {
    using R = CmyspoolRecords;
    static const std::pair<const char*, CmyspoolDevice> DEVICES[] = {
        {"cmyspool-a3", {3384, 4983, R::as_stored}},    {"cmyspool-wide", {3024, 4800, R::expanded}},
        {"cmyspool-wide200", {2048, 3200, R::expanded}}, {"cmyspool-copies", {3024, 4800, R::as_stored}},
        {"cmyspool-copies200", {2048, 3200, R::as_stored}}, {"cmyspool-fixed", {1600, 2000, R::fixed_rows}},
        {"cmyspool-small", {1600, 2000, R::as_stored}},
    };
    for (const auto& [name, device] : DEVICES)
        if (deliverable == name) return device;
    return std::nullopt;
}

std::vector<PageImage> decode_cmyspool_pages(const CmyspoolDevice& device, const std::vector<uint8_t>& stream) {
    return CmyspoolDecoder(device, stream).run();
}

std::optional<PrintedJob> decode_cmyspool(const std::string& deliverable, const std::vector<uint8_t>& stream) {
    const std::optional<CmyspoolDevice> device = cmyspool_device_of(deliverable);
    // An unknown name returns before the stream is looked at.
    if (!device) return std::nullopt;
    PrintedJob job;
    for (const PageImage& image : decode_cmyspool_pages(*device, stream)) {
        PrintedPage page;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y)) page.put(x, y, image.at(x, y));
        // The page is the whole area, inked or not.
        if (image.width > 0 && image.height > 0) page.put(image.width - 1, image.height - 1, 0);
        job.pages.push_back(std::move(page));
    }
    return job;
}

}  // namespace decoders
