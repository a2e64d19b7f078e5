// A bounded run of the contract fuzzer over every deliverable with fixed seeds:
// random host sessions, in order and out of order, on the strict memory map,
// with the devices and files each deliverable's open looks for.
// A fault is shrunk and printed as a reproducer; keep it as a row of FoundFaults
// (host_contract_test.cpp) once it is mended.
#include <gtest/gtest.h>

#include "deliverables.h"
#include "module_map.h"
#include "tools/drvfuzz/reproducer.h"
#include "tools/drvfuzz/session_generator.h"

namespace {

constexpr uint64_t FIRST_SEED = 1;
// Sessions reach page ends and film exposures: 12 of them take what 20 took
// when no page got that far.
constexpr uint64_t SESSIONS = 12;

class ContractFuzz : public testing::TestWithParam<Deliverable> {};

TEST_P(ContractFuzz, FixedSeedsFindNoFault) {
    const emu::MzImage image = emu::MzImage::load(driver_path(GetParam().name));
    const fuzz::Bench bench = fuzz::Bench::for_deliverable(GetParam().name);
    for (uint64_t seed = FIRST_SEED; seed < FIRST_SEED + SESSIONS; ++seed) {
        const fuzz::SessionOutcome o =
            fuzz::run_random_session(image, seed, fuzz::DEFAULT_SESSION_CALLS, fuzz::DEFAULT_CALL_BUDGET, bench);
        if (!o.failure) continue;
        const fuzz::Session small = fuzz::shrink(image, o.calls, *o.failure, fuzz::DEFAULT_CALL_BUDGET, bench);
        const std::optional<fuzz::Failure> f = fuzz::replay(image, small, fuzz::DEFAULT_CALL_BUDGET, bench);
        FAIL() << "seed " << seed << ": "
               << fuzz::report(f ? *f : *o.failure, small, fuzz::ModuleSymbols(ModuleMap::load(GetParam().name)),
                               image, bench);
    }
}

// The bench of each film recorder offers what its open looks for: with the job
// options set to any of their values, the open succeeds.
TEST(ContractFuzzBench, FilmRecordersOpenOnTheirBench) {
    for (const char* name : {"dpalette", "filmrec", "screenfilm"}) {
        const fuzz::Bench bench = fuzz::Bench::for_deliverable(name);
        const emu::MzImage image = emu::MzImage::load(driver_path(name));
        ASSERT_FALSE(bench.job_options.empty()) << name;
        for (size_t pick = 0; pick < 5; ++pick) {
            fuzz::SessionRunner runner(image, fuzz::DEFAULT_CALL_BUDGET, bench);
            for (const fuzz::JobOption& o : bench.job_options)
                ASSERT_TRUE(runner.run(fuzz::HostCall::call(slot::set_option, {o.number, o.values[pick % o.values.size()]})));
            ASSERT_TRUE(runner.run(fuzz::HostCall::open())) << name;
            EXPECT_EQ(runner.last_result(), 0) << name << ", values " << pick;
            EXPECT_TRUE(runner.in_job()) << name;
        }
    }
}

// Every image row the fuzzer sends is as long as the module's row format and the
// width of the last begin_image make it (a width of 0 or less: one pixel).
TEST(ContractFuzzRows, AreAsLongAsAnnounced) {
    for (const char* name : {"postscript", "pcl5", "threepass", "cmyspool-a3", "screenfilm"}) {
        const emu::MzImage image = emu::MzImage::load(driver_path(name));
        const fuzz::Bench bench = fuzz::Bench::for_deliverable(name);
        size_t rows = 0;
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            const fuzz::SessionOutcome o =
                fuzz::run_random_session(image, seed, fuzz::DEFAULT_SESSION_CALLS, fuzz::DEFAULT_CALL_BUDGET, bench);
            ASSERT_FALSE(o.failure) << name;
            fuzz::SessionRunner runner(image, fuzz::DEFAULT_CALL_BUDGET, bench);
            int16_t width = 0;
            for (const fuzz::HostCall& c : o.calls) {
                if (c.kind == fuzz::HostCall::slot_call && c.slot == slot::begin_image) width = int16_t(c.words[2]);
                if (c.kind == fuzz::HostCall::slot_call && c.slot == slot::image_row) {
                    const size_t pixels = width > 0 ? size_t(width) : 1;
                    const uint8_t format = runner.has_info() ? runner.info().row_format : 0;
                    EXPECT_EQ(c.data.size(), format == 0 ? 3 * pixels : (pixels + 7) / 8)
                        << name << ", seed " << seed << ": " << fuzz::describe(c);
                    ++rows;
                }
                ASSERT_TRUE(runner.run(c));
            }
        }
        EXPECT_GT(rows, 0u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ContractFuzz, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& i) { return test_name(i.param); });

}  // namespace
