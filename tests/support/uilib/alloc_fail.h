// Test support: memory that runs out. While armed, the allocation numbered fail_at (from 0)
// and every one after it throws std::bad_alloc.
#pragma once

#include <cstddef>

namespace ui::test {

void fail_allocations_from(std::size_t fail_at);
void stop_failing_allocations();
// Allocations made since the last fail_allocations_from.
std::size_t allocations_seen();

}  // namespace ui::test
