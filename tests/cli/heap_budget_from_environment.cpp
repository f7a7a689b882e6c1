// The console program as built for the low-memory tests: its C++ heap may
// hold QUORVEX_TEST_HEAP_BUDGET bytes beyond what static initialisation
// has taken by then (support/heap_budget.hpp).
#include <cstdlib>
#include <optional>

#include "support/heap_budget.hpp"

namespace {

std::optional<quorvex::test::HeapBudget> budget_from_environment() {
    const char* bytes = std::getenv("QUORVEX_TEST_HEAP_BUDGET");
    if (bytes == nullptr) return std::nullopt;
    return std::optional<quorvex::test::HeapBudget>(std::in_place, std::atoll(bytes));
}

const std::optional<quorvex::test::HeapBudget> budget = budget_from_environment();

}  // namespace
