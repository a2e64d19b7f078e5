// A bounded run of the contract fuzzer over every deliverable with fixed seeds:
// random host sessions, in order and out of order, on the strict memory map.
// A fault is shrunk and printed as a reproducer; keep it as a row of FoundFaults
// (host_contract_test.cpp) once it is mended.
#include <gtest/gtest.h>

#include "deliverables.h"
#include "module_map.h"
#include "tools/drvfuzz/reproducer.h"
#include "tools/drvfuzz/session_generator.h"

namespace {

constexpr uint64_t FIRST_SEED = 1;
constexpr uint64_t SESSIONS = 20;

class ContractFuzz : public testing::TestWithParam<Deliverable> {};

TEST_P(ContractFuzz, FixedSeedsFindNoFault) {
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
