// A bounded run of the contract fuzzer over every deliverable with fixed seeds:
// random host sessions, in order and out of order, on the strict memory map.
// A fault is shrunk and printed as a reproducer; keep it as a row of FoundFaults
// (host_contract_test.cpp) once it is mended.
#include <gtest/gtest.h>

#include <map>

#include "deliverables.h"
#include "module_map.h"
#include "tools/drvfuzz/reproducer.h"
#include "tools/drvfuzz/session_generator.h"

namespace {

constexpr uint64_t FIRST_SEED = 1;
constexpr uint64_t SESSIONS = 20;

// Faults found in kinds still being built, reported to their builders: the run
// skips these modules until the fault is mended (then the row goes, and the
// reproducer becomes a FoundFaults row).
const std::map<std::string, std::string> OPEN_FAULTS = {
    {"hpgl", "seed 2: draw_polyline with a count of -1 reads past the host's points (plot_point_list)"},
};

class ContractFuzz : public testing::TestWithParam<Deliverable> {};

TEST_P(ContractFuzz, FixedSeedsFindNoFault) {
    if (auto open = OPEN_FAULTS.find(GetParam().name); open != OPEN_FAULTS.end()) GTEST_SKIP() << open->second;
    const emu::MzImage image = emu::MzImage::load(driver_path(GetParam().name));
    for (uint64_t seed = FIRST_SEED; seed < FIRST_SEED + SESSIONS; ++seed) {
        const fuzz::SessionOutcome o = fuzz::run_random_session(image, seed);
        if (!o.failure) continue;
        const fuzz::Session small = fuzz::shrink(image, o.calls, *o.failure);
        const std::optional<fuzz::Failure> f = fuzz::replay(image, small);
        FAIL() << "seed " << seed << ": "
               << fuzz::report(f ? *f : *o.failure, small, fuzz::ModuleSymbols(ModuleMap::load(GetParam().name)),
                               image);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ContractFuzz, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& i) { return test_name(i.param); });

}  // namespace
