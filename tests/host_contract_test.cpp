// Hosts that break the calling order, against every deliverable: outside a job
// no slot but the configuration slots and the open may send anything or touch
// memory outside the module, and the band and close slots give their answers
// for "no job". Every session runs on the strict memory map with the checks of
// the contract fuzzer; the faults the fuzzer found are kept as rows here too.
#include <gtest/gtest.h>

#include "deliverables.h"
#include "module_map.h"
#include "tools/drvfuzz/reproducer.h"

namespace {
using fuzz::HostCall;
using fuzz::Session;

std::vector<uint8_t> points(std::initializer_list<int16_t> xy) {
    std::vector<uint8_t> b;
    for (int16_t v : xy) b.push_back(uint8_t(v)), b.push_back(uint8_t(uint16_t(v) >> 8));
    return b;
}

// One call of every drawing slot, with arguments a host would give on a page.
Session drawing() {
    return {
        HostCall::call(slot::toggle_path, {}),
        HostCall::call(slot::draw_span, {10, 200, 100}),
        HostCall::with_buffer(slot::draw_polyline, {3, 0, 0, 1}, 1, points({10, 10, 300, 40, 20, 90})),
        HostCall::call(slot::draw_arc, {100, 100, 50, 30, 0, 900, 0}),
        HostCall::with_buffer(slot::fill_polygon, {3, 0, 0}, 1, points({10, 10, 300, 40, 20, 90})),
        HostCall::call(slot::fill_rect, {0, 0, 300, 200}),
        HostCall::call(slot::fill_ellipse, {100, 100, 50, 30, 0}),
        HostCall::call(slot::fill_pie, {100, 100, 50, 30, 0, 900, 0}),
        HostCall::call(slot::toggle_path, {}),
        HostCall::call(slot::begin_image, {0, 100, 8, 2, 8, 2}),
        HostCall::with_buffer(slot::image_row, {0, 0}, 0, std::vector<uint8_t>(24, 0x40)),
        HostCall::with_buffer(slot::image_row, {0, 0}, 0, std::vector<uint8_t>(24, 0x80)),
    };
}

Session operator+(Session a, const Session& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Session OPEN = {HostCall::open()};
const Session CLOSE = {HostCall::close(0)};
const Session BANDS = {HostCall::call(slot::begin_band, {}), HostCall::call(slot::end_band, {})};

struct OutOfOrder {
    const char* name;
    Session calls;
};

const OutOfOrder CASES[] = {
    {"draw before open", drawing() + OPEN + CLOSE},
    {"end_band and begin_band before open", Session{HostCall::call(slot::end_band, {})} + BANDS + OPEN + CLOSE},
    {"close before open", Session{HostCall::close(0), HostCall::close(1)} + OPEN + CLOSE},
    {"draw after close", OPEN + CLOSE + drawing() + BANDS},
    {"close twice", OPEN + CLOSE + Session{HostCall::close(0), HostCall::close(1)}},
    {"open twice", OPEN + OPEN + Session{HostCall::call(slot::begin_band, {})} + drawing() +
                       Session{HostCall::call(slot::end_band, {})} + CLOSE + drawing()},
    {"aborted mid-page, then drawn on", OPEN + Session{HostCall::call(slot::begin_band, {})} + drawing() +
                                            Session{HostCall::close(1)} + drawing() + BANDS},
};

// What a guarded slot answers outside a job: a failed page, no more bands, a
// finished close, nothing drawn.
uint16_t answer_outside_job(uint16_t slot) { return slot == slot::begin_band ? 1 : 0; }

class OutOfOrderCalls : public testing::TestWithParam<Deliverable> {};

TEST_P(OutOfOrderCalls, TouchNothingOutsideTheModuleAndSendNothingOutsideAJob) {
    const emu::MzImage image = emu::MzImage::load(driver_path(GetParam().name));
    const fuzz::ModuleSymbols symbols(ModuleMap::load(GetParam().name));
    for (const OutOfOrder& c : CASES) {
        fuzz::SessionRunner runner(image);
        for (const HostCall& call : c.calls) {
            // A close after a failed open is that job's end, and answers for it.
            const bool in_job = runner.in_job() || (call.slot == slot::driver_close && runner.close_due());
            const bool guarded = call.slot != slot::driver_open && symbols.implemented(runner, call.slot);
            if (!runner.run(call)) break;
            if (!in_job && guarded)
                EXPECT_EQ(runner.last_result(), answer_outside_job(call.slot))
                    << c.name << ": " << fuzz::describe(call);
        }
        if (const std::optional<fuzz::Failure>& f = runner.failure()) {
            const Session ran(c.calls.begin(), c.calls.begin() + long(f->call_index + 1));
            ADD_FAILURE() << c.name << ": " << fuzz::report(*f, ran, symbols, image);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, OutOfOrderCalls, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& i) { return test_name(i.param); });

// Points jumping between the page and the far right end of the coordinates.
std::vector<uint8_t> long_lines(int count) {
    std::vector<uint8_t> b;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> p = points({int16_t(i % 2 ? 32767 : 35 + i % 1600), int16_t(1392 + i % 80)});
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

// Sessions the contract fuzzer once stopped on, kept so the faults stay mended.
struct FoundFault {
    const char* what;
    std::vector<std::string> modules;
    Session calls;
};

const std::vector<FoundFault>& found_faults() {
    static const std::vector<FoundFault> all = {
        {"image of width -1: its rows were read as 65535 pixels, past the host's row",
         {"postscript"},
         OPEN + Session{HostCall::call(slot::begin_band, {}), HostCall::call(slot::begin_image, {0, 0, 0xFFFF, 2, 1, 1}),
                        HostCall::with_buffer(slot::image_row, {0, 0}, 0, {1, 2, 3})}},
        {"aborted close of a large image owed rows: every owed row was padded before the abort byte",
         {"postscript"},
         OPEN + Session{HostCall::call(slot::begin_band, {}), HostCall::call(slot::begin_image, {0, 1999, 20000, 30000, 1, 1}),
                        HostCall::close(1)}},
        {"point list of a negative count: read as a huge count, past the host's points",
         {"hpgl"},
         OPEN + Session{HostCall::with_buffer(slot::draw_polyline, {0xFFFF, 0, 0, 1}, 1, {}),
                        HostCall::with_buffer(slot::fill_polygon, {0xFFFD, 0, 0}, 1, {})}},
        {"image at x = 32767: its span's end wrapped to the start of the band",
         {"cmyk-small"},
         OPEN + Session{HostCall::call(slot::begin_image, {32767, 594, 282, 7, 282, 126}),
                        HostCall::with_buffer(slot::image_row, {0, 0}, 0, std::vector<uint8_t>(36, 0x5A))}},
        {"raster polyline of long lines far off the page: every dot of every line was stepped",
         {"pcl5"},
         Session{HostCall::call(slot::set_option, {3, 2})} + OPEN +
             Session{HostCall::with_buffer(slot::draw_polyline, {2000, 0, 0, 0}, 1, long_lines(2000))}},
    };
    return all;
}

TEST(FoundFaults, StayMended) {
    for (const FoundFault& f : found_faults())
        for (const std::string& name : f.modules) {
            const emu::MzImage image = emu::MzImage::load(driver_path(name));
            if (const std::optional<fuzz::Failure> failure = fuzz::replay(image, f.calls))
                ADD_FAILURE() << name << ", " << f.what << ": "
                              << fuzz::report(*failure, f.calls, fuzz::ModuleSymbols(ModuleMap::load(name)), image);
        }
}

}  // namespace
