// Random host sessions from a seed: jobs in the host's order (options in and out
// of range, spool directory strings, pages with their band loops, shapes with
// extreme coordinates and counts, images with fewer or more rows than announced
// (every row as long as the row format and the announced width make it),
// random host fields, copies 0..255, close with and without abort) mixed with
// calls in any order (any slot before open and after close, close twice, open
// twice). Each call is made as soon as it is chosen, so a plausible call can
// follow the page size, band and row format the module published.
#pragma once
#include <cstdint>
#include <optional>

#include "session_runner.h"

namespace fuzz {

struct SessionOutcome {
    Session calls;  // every call made, in order, up to and including a failing one
    std::optional<Failure> failure;
};

inline constexpr size_t DEFAULT_SESSION_CALLS = 300;

// `bench` is what the PC offers the module; `coverage`, when given, marks the code
// the session ran.
SessionOutcome run_random_session(const emu::MzImage& image, uint64_t seed,
                                  size_t max_calls = DEFAULT_SESSION_CALLS, uint64_t budget = DEFAULT_CALL_BUDGET,
                                  const Bench& bench = {}, Coverage* coverage = nullptr);

}  // namespace fuzz
