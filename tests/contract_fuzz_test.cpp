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

INSTANTIATE_TEST_SUITE_P(Deliverables, ContractFuzz, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& i) { return test_name(i.param); });

}  // namespace
