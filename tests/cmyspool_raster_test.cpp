// The colour spool printers in raster mode: halftoned planes seen through the
// records they spool, the record forms, the page playback of each deliverable,
// printer-side copies, and every spool fault.
#include <gtest/gtest.h>

#include <functional>

#include "cmyspool_support.h"

namespace {
using namespace cmy;

const Bytes BLANK = {0x0A};
Bytes blanks(size_t n) { return Bytes(n, 0x0A); }

struct RasterModule : Module {
    explicit RasterModule(const std::string& name, std::vector<std::pair<uint16_t, uint16_t>> options = {},
                          const std::function<void(Module&)>& before_open = {})
        : Module(name, with_raster(options), {}, false) {
        if (before_open) before_open(*this);
        open();
    }
    static std::vector<std::pair<uint16_t, uint16_t>> with_raster(std::vector<std::pair<uint16_t, uint16_t>> o) {
        o.insert(o.begin(), {2, 1});
        return o;
    }
    int rows_per_band() const { return s.info().band_top - s.info().band_bottom + 1; }
    // The plane files in creation order: cyan, magenta, yellow.
    std::vector<std::string> plane_files() { return s.dos().files(); }
    Bytes plane(int p) { return s.dos().file(plane_files().at(size_t(p))); }
    // The first band drawn and spooled.
    void first_band(const std::function<void(RasterModule&)>& draw) {
        EXPECT_EQ(s.begin_band(), 0);
        draw(*this);
        EXPECT_EQ(s.end_band(), 1);
    }
    // The rest of the page, each band drawn by `draw`; the end_band results.
    std::vector<uint16_t> rest_of_page(const std::function<void(RasterModule&)>& draw = {}) {
        std::vector<uint16_t> results;
        for (int guard = 0; guard < 1000; ++guard) {
            s.begin_band();
            if (draw) draw(*this);
            results.push_back(s.end_band());
            if (results.back() == 0) break;
        }
        return results;
    }
    // An image row's cyan plane as ink (the red light plane inverted), the other
    // two planes light.
    void cyan_row(int16_t x, int16_t y, const Bytes& ink, int16_t width = -1) {
        s.begin_image({x, y, int16_t(width >= 0 ? width : int16_t(ink.size() * 8)), 1});
        Bytes light = ink;
        for (uint8_t& b : light) b = uint8_t(~b);
        s.image_row(light);
        s.image_row(Bytes(ink.size(), 0xFF));
        s.image_row(Bytes(ink.size(), 0xFF));
    }
};

std::string repeat_text(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

Bytes raw(const Bytes& row) { return Bytes{0x1B, 0x4B, uint8_t(row.size() >> 8), uint8_t(row.size())} + row; }
Bytes alternating(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(i % 2 ? 0xAA : 0x55);
    return b;
}

struct RecordCase {
    const char* what;
    const char* deliverable;
    Bytes ink;   // the cyan plane's row, from byte 0
    Bytes want;  // its record
};

// One row of ink through the spooler of the plain and the margin deliverables.
TEST(CmyspoolRaster, RowRecords) {
    Bytes zeros100_ff(100, 0);
    zeros100_ff.push_back(0xFF);
    const RecordCase cases[] = {
        {"blank", "cmyspool-a3", {0, 0, 0}, BLANK},
        {"one byte 80", "cmyspool-a3", {0x80}, raw({0x80})},
        {"two equal bytes: run-length wins the tie", "cmyspool-a3", {0x11, 0x11},
         {0x1B, 0x4C, 0x00, 0x01, 0x01, 0x11}},
        {"300 bytes of FF", "cmyspool-a3", Bytes(300, 0xFF), {0x1B, 0x4C, 0x00, 0x02, 0xFF, 0xFF, 0x2B, 0xFF}},
        {"ten bytes 55 AA", "cmyspool-a3", alternating(10), raw(alternating(10))},
        {"a whole row of 303 changing bytes", "cmyspool-a3", alternating(303), raw(alternating(303))},
        {"leading zeros stay", "cmyspool-a3", {0, 0, 0, 5}, {0x1B, 0x4C, 0x00, 0x02, 0x02, 0x00, 0x00, 0x05}},
        {"trailing zeros trimmed", "cmyspool-wide", {0x80, 0, 0, 0}, raw({0x80})},
        {"margin: one byte 80", "cmyspool-fixed", {0x80}, {0x1B, 0x4C, 0x00, 0x02, 0x07, 0x00, 0x00, 0x80}},
        {"margin: ten bytes 55 AA", "cmyspool-fixed", alternating(10), raw(Bytes(8, 0) + alternating(10))},
        {"margin: 100 zeros then FF", "cmyspool-fixed", zeros100_ff, {0x1B, 0x4C, 0x00, 0x02, 0x6B, 0x00, 0x00, 0xFF}},
        {"margin: blank", "cmyspool-fixed", {0}, BLANK},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m(c.deliverable);
        const int16_t top = m.s.info().band_top;
        m.first_band([&](RasterModule& r) { r.cyan_row(0, top, c.ink); });
        const size_t rows = size_t(m.rows_per_band());
        EXPECT_EQ(m.plane(0), c.want + blanks(rows - 1));
        EXPECT_EQ(m.plane(1), blanks(rows));
        EXPECT_EQ(m.plane(2), blanks(rows));
    }
}

struct InkCase {
    const char* what;
    std::function<void(RasterModule&, int16_t top)> draw;
    Bytes cyan, magenta, yellow;  // records of the band's top row
};

// Spans, rectangles and image rows in the planes, seen through the top row's
// records (a3 size 0: the top row is y = 3182, pattern row 2).
TEST(CmyspoolRaster, HalftonedSpansAndImages) {
    const InkCase cases[] = {
        {"black is all three inks", [](RasterModule& m, int16_t top) { m.colour(0, 0, 0); m.s.draw_span(0, 7, top); },
         raw({0xFF}), raw({0xFF}), raw({0xFF})},
        {"red: no cyan", [](RasterModule& m, int16_t top) { m.colour(255, 0, 0); m.s.draw_span(0, 7, top); },
         BLANK, raw({0xFF}), raw({0xFF})},
        {"component 200 on pattern row 2", [](RasterModule& m, int16_t top) {
             m.colour(200, 255, 255);
             m.s.draw_span(0, 7, top);
         },
         raw({0x20}), BLANK, BLANK},
        {"white clears what was drawn", [](RasterModule& m, int16_t top) {
             m.colour(0, 0, 0);
             m.s.draw_span(0, 15, top);
             m.colour(255, 255, 255);
             m.s.draw_span(4, 11, top);
         },
         raw({0xF0, 0x0F}), raw({0xF0, 0x0F}), raw({0xF0, 0x0F})},
        {"one dot at x 5", [](RasterModule& m, int16_t top) { m.colour(0, 255, 255); m.s.draw_span(5, 5, top); },
         raw({0x04}), BLANK, BLANK},
        {"span 3 to 20", [](RasterModule& m, int16_t top) { m.colour(0, 255, 255); m.s.draw_span(3, 20, top); },
         raw({0x1F, 0xFF, 0xF8}), BLANK, BLANK},
        {"span clipped across and cut at the page's edges", [](RasterModule& m, int16_t top) {
             m.colour(0, 255, 255);
             m.s.set_clip(-100, 0, 5000, 4000);
             m.s.draw_span(-50, 2423 + 50, top);
         },
         {0x1B, 0x4C, 0x00, 0x02, 0xFF, 0xFF, 0x2E, 0xFF}, BLANK, BLANK},
        {"span outside the window's y limits", [](RasterModule& m, int16_t top) {
             m.colour(0, 0, 0);
             m.s.set_clip(0, 0, 2423, top - 1);
             m.s.draw_span(0, 7, top);
         },
         BLANK, BLANK, BLANK},
        {"rectangle to 32767", [](RasterModule& m, int16_t) {
             m.colour(0, 255, 255);
             m.s.fill_rect(8, 0, 15, 32767);
         },
         raw({0x00, 0xFF}), BLANK, BLANK},
        {"image keeps the dots beside it", [](RasterModule& m, int16_t top) {
             m.colour(0, 255, 255);
             m.s.draw_span(0, 15, top);
             // x 3, 10 dots: the image covers bits 1F of byte 0 and F8 of byte 1.
             m.s.begin_image({3, top, 10, 1});
             m.s.image_row({0xFF, 0xFF});
             m.s.image_row({0x00, 0x00});
             m.s.image_row({0xFF, 0xFF});
         },
         raw({0xE0, 0x07}), raw({0x1F, 0xF8}), BLANK},
        {"image of whole bytes", [](RasterModule& m, int16_t top) {
             m.s.begin_image({8, top, 16, 1});
             m.s.image_row({0x0F, 0xF0});
             m.s.image_row({0xFF, 0xFF});
             m.s.image_row({0xFF, 0x00});
         },
         raw({0x00, 0xF0, 0x0F}), BLANK, raw({0x00, 0x00, 0xFF})},
        {"image rows above the band only move down", [](RasterModule& m, int16_t top) {
             m.s.begin_image({0, int16_t(top + 1), 8, 2});
             for (int i = 0; i < 3; ++i) m.s.image_row({0xFF});
             for (int i = 0; i < 3; ++i) m.s.image_row({0x7F});
         },
         raw({0x80}), raw({0x80}), raw({0x80})},
        {"an image of no width stores nothing but moves down", [](RasterModule& m, int16_t top) {
             m.s.begin_image({0, top, 0, 2});
             for (int i = 0; i < 3; ++i) m.s.image_row({0x00});
             m.s.begin_image({0, int16_t(top + 1), 8, 2});
             for (int i = 0; i < 3; ++i) m.s.image_row({0xFF});
             for (int i = 0; i < 3; ++i) m.s.image_row({0x3F});
         },
         raw({0xC0}), raw({0xC0}), raw({0xC0})},
        {"polylines and polygons draw nothing", [](RasterModule& m, int16_t top) {
             m.colour(0, 0, 0);
             m.s.draw_polyline({{0, top}, {100, top}}, true);
             m.s.fill_polygon({{0, top}, {100, top}, {0, int16_t(top - 5)}});
         },
         BLANK, BLANK, BLANK},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m("cmyspool-a3");
        m.first_band([&](RasterModule& r) { c.draw(r, r.s.info().band_top); });
        EXPECT_TRUE(m.take().empty()) << "nothing reaches the printer before the page ends";
        for (int p = 0; p < 3; ++p) {
            const Bytes& want = p == 0 ? c.cyan : p == 1 ? c.magenta : c.yellow;
            const Bytes got = m.plane(p);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + std::min(got.size(), want.size())), want) << "plane " << p;
        }
    }
}

// A blank page of every deliverable and size: bands of rows_per_band records
// down to the band that reaches y 0, played yellow, magenta, cyan.
TEST(CmyspoolRaster, BlankPageOfEverySize) {
    for (const Device& d : devices()) {
        for (int size = 0; size < int(d.sizes.size()); ++size) {
            SCOPED_TRACE(testing::Message() << d.name << " size " << size);
            RasterModule m(d.name, {{3, uint16_t(d.page_code_map ? (size == 0 ? 0 : 1) : size)}});
            const int h = d.sizes[size].second, rows = m.rows_per_band();
            EXPECT_EQ(rows, 6800 / (d.sizes[size].first / 8));
            const int bands = (h + rows - 1) / rows;
            std::vector<std::pair<int, int>> band_edges;
            std::vector<uint16_t> results;
            for (int b = 0; b < bands + 1; ++b) {
                EXPECT_EQ(m.s.begin_band(), 0);
                band_edges.push_back({m.s.info().band_top, m.s.info().band_bottom});
                results.push_back(m.s.end_band());
                if (results.back() == 0) break;
            }
            ASSERT_EQ(int(results.size()), bands);
            EXPECT_EQ(band_edges.back(), std::make_pair(h - 1 - (bands - 1) * rows, 0));
            EXPECT_EQ(band_edges.front(), std::make_pair(h - 1, h - rows));
            const Bytes plane = blanks(size_t(bands * rows));
            const Bytes copies = d.copies_command ? Bytes{0x1B, 0x11, 0x00, 0x00, 0x00} : Bytes{};
            EXPECT_EQ(m.take(), copies + Bytes{0x02} + plane + Bytes{0x0C} + plane + Bytes{0x0C} + plane + Bytes{0x04});
            // Ready for the next page, with empty plane files.
            EXPECT_EQ(std::make_pair(int(m.s.info().band_top), int(m.s.info().band_bottom)), band_edges.front());
            for (int p = 0; p < 3; ++p) EXPECT_TRUE(m.plane(p).empty());
            EXPECT_EQ(m.s.close(), 0);
            EXPECT_TRUE(m.s.dos().files().empty());
        }
    }
}

// A full page of black on a3 size 0: every row a run-length record, the last
// band's 7 rows below the page blank.
TEST(CmyspoolRaster, LastBandRowsBelowThePageAreBlank) {
    RasterModule m("cmyspool-a3");
    m.colour(0, 0, 0);
    m.rest_of_page([](RasterModule& r) { r.s.fill_rect(0, 0, 2423, 3182); });
    const Bytes row = {0x1B, 0x4C, 0x00, 0x02, 0xFF, 0xFF, 0x2E, 0xFF};
    const Bytes plane = repeat(row, 3183) + blanks(7);
    EXPECT_EQ(m.take(), Bytes{0x02} + plane + Bytes{0x0C} + plane + Bytes{0x0C} + plane + Bytes{0x04});
}

// What the players make of the records: as stored, expanded to raw rows, or
// fixed 216-byte rows behind the margin.
TEST(CmyspoolRaster, PlayersRewriteTheRecords) {
    struct Case {
        const char* deliverable;
        Bytes ink;
        Bytes played;
    };
    Bytes fixed_row = Bytes(8, 0) + Bytes{0x80} + Bytes(207, 0);
    const Case cases[] = {
        {"cmyspool-a3", Bytes(300, 0xFF), {0x1B, 0x4C, 0x00, 0x02, 0xFF, 0xFF, 0x2B, 0xFF}},
        {"cmyspool-wide", Bytes(300, 0xFF), Bytes{0x1B, 0x4B, 0x01, 0x2C} + Bytes(300, 0xFF)},
        {"cmyspool-wide", alternating(10), raw(alternating(10))},
        {"cmyspool-wide200", {0x11, 0x11}, raw({0x11, 0x11})},
        {"cmyspool-fixed", {0x80}, Bytes{0x1B, 0x4B, 0x00, 0xD8} + fixed_row},
        {"cmyspool-fixed", alternating(10), Bytes{0x1B, 0x4B, 0x00, 0xD8} + Bytes(8, 0) + alternating(10) + Bytes(198, 0)},
        {"cmyspool-small", {0x80}, raw({0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deliverable);
        RasterModule m(c.deliverable);
        const int16_t top = m.s.info().band_top;
        const int h = top + 1, rows = m.rows_per_band(), bands = (h + rows - 1) / rows;
        m.first_band([&](RasterModule& r) { r.cyan_row(0, top, c.ink); });
        m.rest_of_page();
        const Bytes blank_plane = blanks(size_t(bands * rows));
        const Bytes cyan = c.played + blanks(size_t(bands * rows - 1));
        const Bytes copies = device(c.deliverable).copies_command ? Bytes{0x1B, 0x11, 0, 0, 0} : Bytes{};
        EXPECT_EQ(m.take(), copies + Bytes{0x02} + blank_plane + Bytes{0x0C} + blank_plane + Bytes{0x0C} + cyan +
                                Bytes{0x04});
    }
}

Bytes framed_blank_page(RasterModule& m) {
    const int h = m.s.info().y_max + 1, rows = m.rows_per_band(), bands = (h + rows - 1) / rows;
    const Bytes plane = blanks(size_t(bands * rows));
    return Bytes{0x02} + plane + Bytes{0x0C} + plane + Bytes{0x0C} + plane + Bytes{0x04};
}

// Copies by replay (the page once per copy) or by the printer's command.
TEST(CmyspoolRaster, Copies) {
    struct Case {
        const char* deliverable;
        uint8_t copies;
        int played;
        int command;  // -1: none
    };
    for (const Case& c : {Case{"cmyspool-wide200", 2, 2, -1}, Case{"cmyspool-wide200", 0, 0, -1},
                          Case{"cmyspool-wide200", 1, 1, -1}, Case{"cmyspool-copies200", 3, 1, 2},
                          Case{"cmyspool-copies200", 1, 1, 0}, Case{"cmyspool-copies200", 0, 1, 0},
                          Case{"cmyspool-small", 4, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.deliverable << " copies " << int(c.copies));
        RasterModule m(c.deliverable);
        const Bytes page = framed_blank_page(m);
        for (int p = 0; p < 2; ++p) {
            m.copies(c.copies);
            EXPECT_EQ(m.s.begin_band(), 0);
            if (c.command >= 0) {
                EXPECT_EQ(m.take(), (Bytes{0x1B, 0x11, 0x00, uint8_t(c.command), 0x00}));
                EXPECT_EQ(m.copies_left(), 1);
            }
            m.s.end_band();
            m.rest_of_page();
            EXPECT_EQ(m.take(), repeat(page, size_t(c.played))) << "page " << p;
            EXPECT_EQ(m.copies_left(), 255);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(m.plane(k).empty());
        }
    }
}

struct FaultCase {
    const char* what;
    const char* deliverable;
    std::function<void(Module&)> before_open;
    std::function<void(emu::Dos&)> after_open;
    uint16_t status;    // driver_close's result
    int bands_spooled;  // end_band results of 1 before the 0
};

// Spool faults: the page never reaches the printer, begin_band reports the
// error from then on, close deletes every temporary file and returns the
// status, and the user's own file is untouched.
TEST(CmyspoolRaster, SpoolFaults) {
    // wide200 size 0: 62 bands of 26 rows; a blank band writes 26 bytes a plane.
    const FaultCase cases[] = {
        {"disk full at the first write", "cmyspool-wide200", {}, [](emu::Dos& d) { d.set_disk_space(0); }, 3, 0},
        {"disk full mid-page", "cmyspool-wide200", {}, [](emu::Dos& d) { d.set_disk_space(26 * 3 * 10 + 30); }, 3, 10},
        {"disk full at the last flush", "cmyspool-wide200", {},
         [](emu::Dos& d) { d.set_disk_space(26 * 62 * 3 - 1); }, 3, 61},
        {"cyan file refused", "cmyspool-wide200", [](Module& m) { m.s.dos().refuse_creation_after(0); }, {}, 2, 0},
        {"magenta file refused", "cmyspool-wide200", [](Module& m) { m.s.dos().refuse_creation_after(1); }, {}, 2, 0},
        {"yellow file refused", "cmyspool-wide200", [](Module& m) { m.s.dos().refuse_creation_after(2); }, {}, 2, 0},
        {"directory given without its backslash", "cmyspool-wide200",
         [](Module& m) { m.s.set_string_option(-1, "\\KEEP.TXT"); }, {}, 2, 0},
        {"no such directory", "cmyspool-copies200", [](Module& m) { m.s.set_string_option(-1, "\\NONE\\"); }, {},
         2, 0},
        {"disk full, copies command", "cmyspool-copies200", {}, [](emu::Dos& d) { d.set_disk_space(0); }, 3, 0},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m(c.deliverable, {}, [&](Module& before) {
            before.s.dos().put_file("\\KEEP.TXT", {'m', 'i', 'n', 'e'});
            if (c.before_open) c.before_open(before);
        });
        EXPECT_EQ(m.open_result, 0);
        if (c.after_open) c.after_open(m.s.dos());
        const Bytes command = device(c.deliverable).copies_command ? Bytes{0x1B, 0x11, 0x00, 0x00, 0x00} : Bytes{};
        std::vector<uint16_t> results;
        EXPECT_EQ(m.s.begin_band(), c.status == 2 ? 1 : 0);
        results.push_back(m.s.end_band());
        while (results.back() != 0 && results.size() < 100) {
            EXPECT_EQ(m.s.begin_band(), 0);
            results.push_back(m.s.end_band());
        }
        EXPECT_EQ(results.size(), size_t(c.bands_spooled + 1));
        // Nothing of the page went out (the copies command is not page data),
        // and nothing of any later page.
        EXPECT_EQ(m.take(), command);
        m.copies(1);
        EXPECT_EQ(m.s.begin_band(), 1);
        EXPECT_EQ(m.s.end_band(), 0);
        EXPECT_EQ(m.s.close(), c.status);
        EXPECT_TRUE(m.take().empty());
        EXPECT_EQ(m.s.dos().files(), std::vector<std::string>{"\\KEEP.TXT"});
        EXPECT_EQ(m.s.dos().file("\\KEEP.TXT"), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_EQ(m.s.dos().open_handles(), 0u);
    }
}

// The spool directory: a text that leaves DOS room for its 13 bytes (68
// characters) is used; a longer one keeps the previous directory.
TEST(CmyspoolRaster, SpoolDirectoryLength) {
    const std::string dir68 = "\\" + repeat_text("ABCDEFGH\\", 7) + "ABC\\";
    const std::string dir69 = "\\" + repeat_text("ABCDEFGH\\", 7) + "ABCD\\";
    ASSERT_EQ(dir68.size(), 68u);
    for (const std::string& dir : {dir68, dir69}) {
        RasterModule m("cmyspool-fixed", {}, [&](Module& before) {
            before.s.dos().make_directory(dir);
            before.s.dos().make_directory("\\OLD");
            before.s.set_string_option(-1, "\\OLD\\");
            before.s.set_string_option(-1, dir);
        });
        const std::vector<std::string> files = m.plane_files();
        ASSERT_EQ(files.size(), 3u);
        const std::string where = dir.size() == 68 ? dir : "\\OLD\\";
        for (const std::string& f : files) EXPECT_EQ(f.substr(0, where.size()), where) << f;
        EXPECT_EQ(m.s.close(), 0);
        EXPECT_TRUE(m.plane_files().empty());
    }
}

// A second open without a close starts afresh and leaves no file of the first
// job behind; a close after it deletes the new ones.
TEST(CmyspoolRaster, OpenTwiceLeavesNoFileBehind) {
    RasterModule m("cmyspool-a3");
    m.first_band([](RasterModule&) {});
    EXPECT_EQ(m.plane_files().size(), 3u);
    m.open();
    EXPECT_EQ(m.open_result, 0);
    EXPECT_EQ(m.plane_files().size(), 3u);
    EXPECT_EQ(m.s.dos().open_handles(), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(m.plane(p).empty());
    EXPECT_EQ(m.s.close(), 0);
    EXPECT_TRUE(m.plane_files().empty());
    EXPECT_EQ(m.s.dos().open_handles(), 0u);
}

// The disk test of raster open: the three raw planes against the free space
// of the default drive, compared unsigned.
TEST(CmyspoolRaster, DiskTestAtOpen) {
    struct Case {
        emu::DiskSpace space;
        uint16_t result;
    };
    // wide200 size 0: 256 x 1600 x 3 = 1,228,800 bytes needed.
    for (const Case& c : {Case{{64, 19200, 1}, 0}, Case{{1, 1859, 661}, 1}, Case{{128, 32768, 512}, 0},
                          Case{{0xFFFF, 0xFFFF, 0xFFFF}, 0}, Case{{0, 0, 0}, 1}}) {
        SCOPED_TRACE(testing::Message() << c.space.sectors_per_cluster << " x " << c.space.free_clusters << " x "
                                        << c.space.bytes_per_sector);
        Module m("cmyspool-wide200", {{2, 1}}, {}, false);
        m.s.dos().set_free_space(c.space);
        const emu::HostBuffer out = m.s.host().put(Bytes{0xA5, 0xA5, 0xA5, 0xA5});
        EXPECT_EQ(m.s.call(slot::driver_open, {out.offset, out.segment, m.s.channel().open_code(),
                                               m.s.channel().write_code()}),
                  c.result);
        const auto& calls = m.s.channel().calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].kind, emu::ChannelCall::open) << "the channel is opened in every case";
        if (c.result == 1) {
            // The channel stays open for the host's close.
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_EQ(m.s.machine().read(out.linear(), 4), (Bytes{0xA5, 0xA5, 0xA5, 0xA5}));
            EXPECT_TRUE(m.s.dos().files().empty());
        } else {
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_EQ(m.s.dos().files().size(), 3u);
        }
    }
}

// Playback read faults and damaged plane files end that plane early: the
// framing still goes out and the job reports the fault.
TEST(CmyspoolRaster, DamagedPlaneFiles) {
    struct Case {
        const char* what;
        const char* deliverable;
        Bytes damaged;  // the yellow file's last bytes; none: reads fail
    };
    // The last band's blank rows follow the damaged record, too few for it.
    const Case cases[] = {
        {"reads refused", "cmyspool-a3", {}},
        {"file ends inside a raw record", "cmyspool-wide200", Bytes{0x1B, 0x4B, 0x01, 0x00} + Bytes(6, 0x55)},
        {"file ends inside run pairs", "cmyspool-fixed", {0x1B, 0x4C, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterModule m(c.deliverable);
        std::vector<uint16_t> results;
        m.first_band([](RasterModule&) {});
        // Spool every band but the last, then damage the yellow file.
        for (;;) {
            m.s.begin_band();
            if (m.s.info().band_bottom == 0) break;
            EXPECT_EQ(m.s.end_band(), 1);
        }
        const std::string yellow = m.plane_files()[2];
        const size_t size = m.s.dos().file(yellow).size();
        // The bytes before the damaged record are played; the rest of the file is not.
        const Bytes expected_yellow = blanks(size - c.damaged.size());
        if (!c.damaged.empty()) {
            m.s.dos().put_file(yellow, expected_yellow + c.damaged);
        } else {
            m.s.dos().fail_reads(true);
        }
        EXPECT_EQ(m.s.end_band(), 0);
        const Bytes got = m.take();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), 0x02);
        EXPECT_EQ(got.back(), 0x04);
        if (!c.damaged.empty()) {
            EXPECT_EQ(Bytes(got.begin() + 1, got.begin() + 1 + long(expected_yellow.size())), expected_yellow);
            EXPECT_EQ(got[1 + expected_yellow.size()], 0x0C);
        } else {
            EXPECT_EQ(got, (Bytes{0x02, 0x0C, 0x0C, 0x04}));
        }
        m.s.dos().fail_reads(false);
        EXPECT_EQ(m.s.begin_band(), 1);
        EXPECT_EQ(m.s.close(), 3);
        EXPECT_TRUE(m.s.dos().files().empty());
    }
}

// A plane file that cannot be emptied after its page would print that page
// again with the next: the page went out, but the job reports the fault.
TEST(CmyspoolRaster, FailedTruncationBetweenPages) {
    RasterModule m("cmyspool-small");
    const Bytes page = framed_blank_page(m);
    m.s.begin_band();
    m.s.end_band();
    m.s.dos().fail_truncation(true);
    m.rest_of_page();
    EXPECT_EQ(m.take(), (Bytes{0x1B, 0x11, 0x00, 0x00, 0x00} + page));
    m.s.dos().fail_truncation(false);
    EXPECT_EQ(m.s.begin_band(), 1);
    EXPECT_EQ(m.s.end_band(), 0);
    EXPECT_EQ(m.s.close(), 3);
    EXPECT_TRUE(m.s.dos().files().empty());
}

// Records cut by a chunk's end go out once, whole, from the next chunk; a
// record that ends exactly at a chunk's end is followed by the next chunk's
// first record and nothing else.
TEST(CmyspoolRaster, RecordsAcrossChunkEdges) {
    struct Case {
        const char* deliverable;
        size_t chunk;
        Bytes straddling, straddling_sent, at_end, at_end_sent;
    };
    const Bytes ff256(256, 0xFF);
    const Case cases[] = {
        {"cmyspool-wide200", 6144, {0x1B, 0x4C, 0x00, 0x01, 0xFF, 0xFF}, Bytes{0x1B, 0x4B, 0x01, 0x00} + ff256,
         raw(alternating(200)), raw(alternating(200))},
        // A raw row longer than 216 bytes (never spooled, but in the file) is cut to 216.
        {"cmyspool-fixed", 4800, raw(alternating(300)), Bytes{0x1B, 0x4B, 0x00, 0xD8} + alternating(216),
         {0x1B, 0x4C, 0x00, 0x02, 0x07, 0x00, 0x00, 0x80}, Bytes{0x1B, 0x4B, 0x00, 0xD8} + Bytes(8, 0) + Bytes{0x80} +
                                                             Bytes(207, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deliverable);
        RasterModule m(c.deliverable);
        // Two bands of raw rows make the plane files longer than two chunks.
        for (int band = 0;; ++band) {
            m.s.begin_band();
            if (m.s.info().band_bottom == 0) break;
            if (band < 2) {
                const int rows = m.rows_per_band();
                m.s.begin_image({0, m.s.info().band_top, int16_t(8 * (m.s.info().x_max + 1) / 8), int16_t(rows)});
                for (int i = 0; i < 3 * rows; ++i) m.s.image_row(alternating(size_t(m.s.info().x_max + 1) / 8));
            }
            EXPECT_EQ(m.s.end_band(), 1);
        }
        const std::string yellow = m.plane_files()[2];
        const size_t size = m.s.dos().file(yellow).size();
        ASSERT_GT(size, 2 * c.chunk + 10);
        // One record straddles the first chunk's end by 3 bytes, so the second
        // chunk starts with it, 3 bytes back; another ends exactly where that
        // chunk ends.
        const size_t straddling_at = c.chunk - c.straddling.size() + 3, second_end = straddling_at + c.chunk;
        Bytes made = blanks(straddling_at) + c.straddling;
        made = made + blanks(second_end - made.size() - c.at_end.size()) + c.at_end;
        made = made + blanks(size - made.size());
        m.s.dos().put_file(yellow, made);
        EXPECT_EQ(m.s.end_band(), 0);
        const Bytes got = m.take();
        const Bytes want = blanks(straddling_at) + c.straddling_sent +
                           blanks(second_end - (straddling_at + c.straddling.size()) - c.at_end.size()) + c.at_end_sent +
                           blanks(size - second_end) + blanks(size_t(m.rows_per_band()));
        ASSERT_GT(got.size(), want.size() + 1);
        EXPECT_EQ(got[0], 0x02);
        EXPECT_EQ(Bytes(got.begin() + 1, got.begin() + 1 + long(want.size())), want);
        EXPECT_EQ(got[1 + want.size()], 0x0C);
        EXPECT_EQ(m.s.close(), 0);
    }
}

}  // namespace
