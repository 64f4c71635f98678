/*
 * Checks that ScopeGuard runs its callable exactly once when its scope ends, whether normally or
 * through an exception that it lets pass on, and that the guards of one scope run last-declared
 * first.
 */
#include "platform/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zim {
namespace {

TEST(ScopeGuard, RunsOnceWhenTheScopeEndsNormally) {
    int runs = 0;
    {
        const ScopeGuard guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, RunsWhenAnExceptionLeavesTheScopeAndTheExceptionGoesOn) {
    int runs = 0;
    const auto work = [&] {
        const ScopeGuard guard([&] { ++runs; });
        throw std::runtime_error("kaputt");
    };
    EXPECT_THROW(work(), std::runtime_error);
    EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, GuardsOfOneScopeRunInReverseOrder) {
    std::string order;
    {
        const ScopeGuard first([&] { order += "1"; });
        const ScopeGuard second([&] { order += "2"; });
    }
    // Locals are destroyed in reverse order of construction, so second runs before first.
    EXPECT_EQ(order, "21");
}

}  // namespace
}  // namespace zim
