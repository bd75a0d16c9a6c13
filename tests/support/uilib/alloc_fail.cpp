// Replaces the global allocation functions of a test program so that memory can run out on
// request.
#include "tests/support/uilib/alloc_fail.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace ui::test {
namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> seen{0};
std::atomic<std::size_t> limit{0};

}  // namespace

void fail_allocations_from(std::size_t fail_at) {
  seen = 0;
  limit = fail_at;
  armed = true;
}

void stop_failing_allocations() { armed = false; }

std::size_t allocations_seen() { return seen; }

}  // namespace ui::test

void* operator new(std::size_t size) {
  using namespace ui::test;
  if (armed && seen++ >= limit) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
