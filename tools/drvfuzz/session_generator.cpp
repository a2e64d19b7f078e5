#include "session_generator.h"

#include <algorithm>

namespace fuzz {
namespace {

// splitmix64: the same numbers from a seed on every platform and library.
struct Rng {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Needs hi >= lo: with hi == lo - 1 the modulus would be zero. For range(-3, 0) the modulus is
    // 4, so a remainder of 2 gives -1.
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }  // inclusive
    bool chance(int percent) { return range(0, 99) < percent; }
    uint16_t any() { return uint16_t(next()); }
    uint8_t byte() { return uint8_t(next()); }
};

std::vector<uint8_t> le(int16_t v) { return {uint8_t(v), uint8_t(uint16_t(v) >> 8)}; }

constexpr int MAX_PAGE_PASSES = 1000;  // more than a session's calls allow: no page is endless

// The defaults serve calls drawn before the module has published its DriverInfo. band_top is the
// larger y, so the default band covers rows 0 to 999.
struct Page {
    int16_t x_max = 999, y_max = 999, band_top = 999, band_bottom = 0;
    uint8_t row_format = 0;
};

struct Image {
    int16_t x, y, width, rows, dest_width, dest_height;
    int row_delta;      // rows sent per band beyond (or short of) those announced
    bool announce_all;  // announce the whole image in every band, not the band's part
    std::vector<uint8_t> tones;  // the byte values its rows hold; empty: any
};

// Held by value so that page() can repeat the same drawing in each band. For an image, call stays
// unused, because draw_image() makes its calls to fit the band.
struct Primitive {
    bool is_image = false;
    HostCall call;
    Image image{};
};

class Generator {
public:
    Generator(const emu::MzImage& image, uint64_t seed, size_t max_calls, uint64_t budget, const Bench& bench,
              Coverage* coverage)
        : rng_{seed}, runner_(image, budget, bench), bench_(bench), max_calls_(max_calls) {
        if (coverage) runner_.watch_code(*coverage);
    }

    SessionOutcome run() {
        while (going()) {
            if (rng_.chance(65)) job();
            else chaos(rng_.range(1, 20));
        }
        return {std::move(calls_), runner_.failure()};
    }

private:
    bool going() const { return calls_.size() < max_calls_ && !runner_.failure(); }

    bool emit(HostCall c) {
        if (!going()) return false;
        c.entry_df = rng_.chance(50);
        calls_.push_back(c);
        if (!runner_.run(calls_.back())) return false;
        // What the module published decides the page and the image rows that follow.
        if (c.slot == slot::driver_open && c.kind == HostCall::slot_call) read_page();
        if (c.slot == slot::begin_image && c.kind == HostCall::slot_call) announced_width_ = int16_t(c.words[2]);
        return true;
    }

    // Mostly on the page, sometimes well off it, sometimes at the ends of 16 bits.
    int16_t coord(int extent) {
        // For an extent of 999 this gives 0..999 in 70 of 100 draws, -999..1998 in 15 and an
        // extreme in 15. A negative extent would reverse the second range; read_page() keeps the
        // page sizes within 1..20000. Twice an extent above 16383 can wrap to a negative
        // coordinate in the cast.
        const int r = rng_.range(0, 99);
        if (r < 70) return int16_t(rng_.range(0, std::max(extent, 1)));
        if (r < 85) return int16_t(rng_.range(-extent, 2 * extent));
        const int16_t extremes[] = {-32768, 32767, -1, int16_t(rng_.any())};
        return extremes[rng_.range(0, 3)];
    }
    // The band limits are used as the module published them, and a reversed band would break
    // range(), so such a band falls back to the page height, as do 40 of 100 draws in a good band.
    int16_t row_in_band() {
        if (rng_.chance(60) && page_.band_bottom <= page_.band_top)
            return int16_t(rng_.range(page_.band_bottom, page_.band_top));
        return coord(page_.y_max);
    }
    int16_t radius() { return rng_.chance(85) ? int16_t(rng_.range(0, 600)) : int16_t(rng_.any()); }
    int16_t angle() { return rng_.chance(85) ? int16_t(rng_.range(-7200, 7200)) : int16_t(rng_.any()); }
    uint16_t w(int16_t v) { return uint16_t(v); }

    // The two zeros at index 1 and 2 are placeholders that SessionRunner fills with the buffer's
    // offset and segment. A count of zero or less goes out unchanged with an empty buffer;
    // otherwise the buffer holds exactly count points of four bytes, at most 12000 bytes.
    HostCall point_list(uint16_t slot) {
        int count;
        const int r = rng_.range(0, 99);
        if (r < 75) count = rng_.range(1, 20);
        else if (r < 85) count = rng_.range(21, 400);
        else if (r < 92) count = rng_.range(-3, 0);
        else count = rng_.range(401, 3000);
        std::vector<uint8_t> points;
        for (int i = 0; i < count; ++i)
            for (int16_t v : {coord(page_.x_max), row_in_band()})
                for (uint8_t b : le(v)) points.push_back(b);
        std::vector<uint16_t> words = {uint16_t(count), 0, 0};
        if (slot == slot::draw_polyline) words.push_back(rng_.chance(80) ? uint16_t(rng_.range(0, 1)) : rng_.any());
        return HostCall::with_buffer(slot, words, 1, points);
    }

    // The arguments are drawn inside braces, which evaluate left to right. As plain function
    // arguments their order would be up to the compiler, and a seed would not repeat everywhere.
    // Corners are drawn independently, so rectangles can come out reversed.
    HostCall shape(uint16_t slot) {
        const int16_t X = page_.x_max, Y = page_.y_max;
        switch (slot) {
        case slot::toggle_path: return HostCall::call(slot, {});
        case slot::set_clip: return HostCall::call(slot, {w(coord(X)), w(coord(Y)), w(coord(X)), w(coord(Y))});
        case slot::draw_span: return HostCall::call(slot, {w(coord(X)), w(coord(X)), w(row_in_band())});
        case slot::draw_polyline:
        case slot::fill_polygon: return point_list(slot);
        case slot::draw_arc:
        case slot::fill_pie:
            return HostCall::call(slot, {w(coord(X)), w(row_in_band()), w(radius()), w(radius()), w(angle()),
                                         w(angle()), w(angle())});
        case slot::fill_rect:
            return HostCall::call(slot, {w(coord(X)), w(row_in_band()), w(coord(X)), w(row_in_band())});
        case slot::fill_ellipse:
            return HostCall::call(slot, {w(coord(X)), w(row_in_band()), w(radius()), w(radius()), w(angle())});
        default: return HostCall::call(slot, {});
        }
    }

    Image image() {
        Image m{};
        const int r = rng_.range(0, 99);
        if (r < 75) m.width = int16_t(rng_.range(1, std::clamp<int>(page_.x_max + 1, 1, 400)));
        else if (r < 85) m.width = int16_t(rng_.range(-40, 0));
        else if (r < 95) m.width = int16_t(rng_.range(std::max(page_.x_max + 1, 1), 20000));
        else m.width = 1;
        const int q = rng_.range(0, 99);
        if (q < 80) m.rows = int16_t(rng_.range(1, 40));
        else if (q < 88) m.rows = int16_t(rng_.range(-5, 0));
        else m.rows = int16_t(m.width > 400 ? rng_.range(1, 8) : rng_.range(41, 600));
        m.x = coord(page_.x_max);
        m.y = row_in_band();
        m.dest_width = rng_.chance(80) ? m.width : coord(page_.x_max);
        m.dest_height = rng_.chance(80) ? m.rows : coord(page_.y_max);
        const int d = rng_.range(0, 99);
        m.row_delta = d < 70 ? 0 : d < 90 ? -rng_.range(1, 50) : rng_.range(1, 3);
        m.announce_all = rng_.chance(15);
        // Most pictures hold a few tones: a screen film recorder exposes every
        // level a page uses, one screen drawing each.
        if (rng_.chance(80))
            for (int i = rng_.range(1, 8); i > 0; --i) m.tones.push_back(rng_.chance(30) ? 0xFF : rng_.byte());
        return m;
    }

    // One row, in the parts the row format asks for, of `width` pixels.
    std::vector<std::vector<uint8_t>> row_parts(int16_t width, const std::vector<uint8_t>& tones = {}) {
        const size_t pixels = width > 0 ? size_t(width) : 1;
        const int parts = page_.row_format == 2 ? 3 : 1;
        const size_t bytes = page_.row_format == 0 ? 3 * pixels : (pixels + 7) / 8;
        std::vector<std::vector<uint8_t>> out(static_cast<size_t>(parts), std::vector<uint8_t>(bytes));
        for (auto& part : out)
            for (uint8_t& b : part)
                b = !tones.empty() ? tones[size_t(rng_.range(0, int(tones.size()) - 1))] : rng_.chance(30) ? 0xFF : rng_.byte();
        return out;
    }

    bool draw_image(const Image& m) {
        // The host sends of an image only the rows inside the band.
        const int first = std::max(0, m.y - page_.band_top);
        const int last = std::min(m.rows - 1, m.y - page_.band_bottom);
        if (m.rows > 0 && first > last) return true;
        const int in_band = m.rows > 0 ? last - first + 1 : 0;
        const int16_t announced_y = m.announce_all ? m.y : int16_t(m.y - first);
        const int16_t announced_rows = m.announce_all ? m.rows : int16_t(m.rows > 0 ? in_band : m.rows);
        if (!emit(HostCall::call(slot::begin_image, {w(m.x), w(announced_y), w(m.width), w(announced_rows),
                                                     w(m.dest_width), w(m.dest_height)})))
            return false;
        const int sent = std::max(0, in_band + m.row_delta);
        for (int i = 0; i < sent; ++i)
            for (std::vector<uint8_t>& part : row_parts(m.width, m.tones))
                if (!emit(HostCall::with_buffer(slot::image_row, {0, 0}, 0, std::move(part)))) return false;
        return true;
    }

    // Keeps the old values until a DriverInfo address is known. Sizes outside 1..20000 become 999
    // and row formats above 2 become 0, because coord() and row_parts() calculate with them. The
    // band limits stay as published, and row_in_band() checks their order.
    void read_page() {
        if (!runner_.has_info()) return;
        const DriverInfo d = runner_.info();
        page_ = {d.x_max, d.y_max, d.band_top, d.band_bottom, d.row_format};
        if (page_.x_max <= 0 || page_.x_max > 20000) page_.x_max = 999;
        if (page_.y_max <= 0 || page_.y_max > 20000) page_.y_max = 999;
        if (page_.row_format > 2) page_.row_format = 0;
    }

    void options() {
        for (int i = rng_.range(0, 6); i > 0; --i) {
            const uint16_t number = rng_.chance(85) ? uint16_t(rng_.range(0, 9)) : rng_.any();
            const int r = rng_.range(0, 99);
            const uint16_t value = r < 50 ? uint16_t(rng_.range(0, 5)) : r < 75 ? uint16_t(rng_.range(0, 40)) : rng_.any();
            if (!emit(HostCall::call(slot::set_option, {number, value}))) return;
        }
        for (int i = rng_.range(0, 2); i > 0; --i) {
            const uint16_t id = rng_.chance(75) ? uint16_t(0xFFFF) : uint16_t(rng_.range(-3, 9));
            if (!emit(HostCall::with_buffer(slot::set_string_option, {id, 0, 0}, 1, directory()))) return;
        }
        if (rng_.chance(30)) emit(shape(slot::set_clip));
        // Most jobs choose what the PC offers, so that their open gets through.
        if (!bench_.job_options.empty() && rng_.chance(80))
            for (const JobOption& o : bench_.job_options)
                if (!emit(HostCall::call(slot::set_option,
                                         {o.number, o.values[size_t(rng_.range(0, int(o.values.size()) - 1))]})))
                    return;
    }

    // Returns the string with its terminating zero. The random case draws characters from 1
    // upwards, so no zero ends the string early.
    std::vector<uint8_t> directory() {
        std::string text;
        switch (rng_.range(0, 6)) {
        case 0: text = "\\"; break;
        case 1: text = ""; break;
        case 2: text = "SPOOL\\"; break;
        case 3: text = "C:\\TMP\\"; break;
        case 4: text = std::string(size_t(rng_.range(60, 300)), 'A') + "\\"; break;
        case 5: text = "..\\..\\"; break;
        default:
            for (int i = rng_.range(1, 40); i > 0; --i) text += char(rng_.range(1, 255));
        }
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    }

    // Each field is a separate recorded call, so shrinking can drop them one at a time. The
    // results are ignored because emit() refuses the remaining writes after a failure.
    void host_fields() {
        auto field = [&](size_t offset, std::vector<uint8_t> bytes) { emit(HostCall::info(uint16_t(offset), bytes)); };
        field(offsetof(DriverInfo, colour_red), {rng_.byte(), rng_.byte(), rng_.byte()});
        if (rng_.chance(50))
            field(offsetof(DriverInfo, colour_index), le(rng_.chance(80) ? int16_t(rng_.range(-1, 20)) : int16_t(rng_.any())));
        if (rng_.chance(50))
            field(offsetof(DriverInfo, fill_index), le(rng_.chance(80) ? int16_t(rng_.range(-1, 20)) : int16_t(rng_.any())));
        field(offsetof(DriverInfo, line_style), {rng_.chance(80) ? uint8_t(rng_.range(0, 7)) : rng_.byte()});
        const int r = rng_.range(0, 99);
        field(offsetof(DriverInfo, line_width),
              le(r < 70 ? int16_t(rng_.range(0, 5)) : r < 85 ? int16_t(rng_.range(0, 100)) : int16_t(rng_.any())));
        if (rng_.chance(10)) field(offsetof(DriverInfo, host_reserved), {rng_.byte(), rng_.byte(), rng_.byte()});
        if (rng_.chance(10)) field(offsetof(DriverInfo, host_command_status), le(int16_t(rng_.any())));
    }

    void copies() {
        const int r = rng_.range(0, 99);
        // Large counts rarely: some modules make every copy inside one end_band.
        const uint8_t n = r < 40 ? 1 : r < 97 ? uint8_t(rng_.range(0, 3)) : uint8_t(rng_.range(4, 16));
        emit(HostCall::info(offsetof(DriverInfo, copies), {std::min(n, bench_.max_copies)}));
    }

    std::vector<Primitive> page_primitives() {
        static const uint16_t SHAPES[] = {slot::toggle_path, slot::set_clip,     slot::draw_span, slot::draw_polyline,
                                          slot::draw_arc,    slot::fill_polygon, slot::fill_rect, slot::fill_ellipse,
                                          slot::fill_pie};
        std::vector<Primitive> page;
        for (int i = rng_.range(0, 12); i > 0; --i) {
            Primitive p;
            if (rng_.chance(12)) {
                p.is_image = true;
                p.image = image();
            } else {
                p.call = shape(SHAPES[rng_.range(0, int(std::size(SHAPES)) - 1)]);
            }
            page.push_back(std::move(p));
        }
        return page;
    }

    // false when the job ended inside the page (aborted, or a failure).
    bool page() {
        copies();
        host_fields();
        const std::vector<Primitive> prims = page_primitives();
        // Most hosts give up on a long page; the others wait for its end.
        const int give_up_at = rng_.chance(75) ? 12 : MAX_PAGE_PASSES;
        for (int pass = 0; going(); ++pass) {
            if (pass == give_up_at) {
                emit(HostCall::close(1));
                return false;
            }
            if (!emit(HostCall::call(slot::begin_band, {}))) return false;
            if (runner_.last_result() != 0 && rng_.chance(60)) {
                emit(HostCall::close(1));
                return false;
            }
            read_page();
            // So that a page of many bands (a film recorder's three passes, a
            // screen's 80 bands) ends within a session, only the first bands
            // and some later ones draw; the others stay empty.
            const bool drawn = pass < 2 || rng_.chance(15);
            for (const Primitive& p : prims) {
                if (!drawn) break;
                if (p.is_image ? !draw_image(p.image) : !emit(p.call)) return false;
                if (rng_.chance(1)) {
                    emit(HostCall::close(1));
                    return false;
                }
            }
            uint16_t e = 0;
            for (int again = 0; again < 8; ++again) {
                if (!emit(HostCall::call(slot::end_band, {}))) return false;
                e = runner_.last_result();
                if (e == 0x80) {
                    emit(HostCall::info(offsetof(DriverInfo, host_command_status),
                                        le(rng_.chance(60) ? int16_t(0) : int16_t(rng_.range(1, 255)))));
                } else if (!(e >= 0x41 && e <= 0x4A)) {
                    break;
                }
            }
            if (e == 0) return true;
            read_page();
        }
        return false;
    }

    void job() {
        options();
        if (!emit(HostCall::open())) return;
        if (rng_.chance(10) && !emit(HostCall::open())) return;  // opened twice
        if (runner_.last_result() != 0 && rng_.chance(50)) {
            emit(HostCall::close(uint16_t(rng_.range(0, 1))));
            return;
        }
        for (int pages = rng_.range(0, 3); pages > 0; --pages)
            if (!page()) return;
        const int r = rng_.range(0, 99);
        emit(HostCall::close(r < 75 ? 0 : r < 95 ? 1 : rng_.any()));
        if (rng_.chance(20)) chaos(rng_.range(1, 6));  // drawing, bands and closes after the close
    }

    // Calls in any order with any arguments.
    void chaos(int count) {
        static const uint16_t UNIMPLEMENTED[] = {4, 5, 19, 20, 21, 22, 23, 24, 25, 26, 27};
        for (int i = 0; i < count && going(); ++i) {
            const int r = rng_.range(0, 99);
            if (r < 10) emit(HostCall::open());
            else if (r < 20) emit(HostCall::close(rng_.chance(70) ? uint16_t(rng_.range(0, 1)) : rng_.any()));
            else if (r < 30) emit(HostCall::call(slot::begin_band, {}));
            else if (r < 40) emit(HostCall::call(slot::end_band, {}));
            else if (r < 45) options();
            else if (r < 50) emit(HostCall::call(UNIMPLEMENTED[rng_.range(0, int(std::size(UNIMPLEMENTED)) - 1)],
                                                 {rng_.any(), rng_.any()}));
            else if (r < 55) emit(HostCall::key(rng_.any()));
            else if (r < 62) draw_image(image());
            else if (r < 66) {
                // A row of the image last announced, whatever band or job it belonged to.
                emit(HostCall::with_buffer(slot::image_row, {0, 0}, 0, row_parts(announced_width_)[0]));
            } else {
                static const uint16_t SLOTS[] = {slot::toggle_path, slot::set_clip,  slot::draw_span,
                                                 slot::draw_polyline, slot::draw_arc, slot::fill_polygon,
                                                 slot::fill_rect,   slot::fill_ellipse, slot::fill_pie};
                emit(shape(SLOTS[rng_.range(0, int(std::size(SLOTS)) - 1)]));
            }
        }
    }

    Rng rng_;
    SessionRunner runner_;
    Bench bench_;
    size_t max_calls_;
    int16_t announced_width_ = 0;  // of the last begin_image
    Session calls_;
    Page page_;
};

}  // namespace

SessionOutcome run_random_session(const emu::MzImage& image, uint64_t seed, size_t max_calls, uint64_t budget,
                                  const Bench& bench, Coverage* coverage) {
    return Generator(image, seed, max_calls, budget, bench, coverage).run();
}

}  // namespace fuzz
