#include "support/allocation_meter.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Plain values only: operator new may run before anything else of the thread is set up.
struct ThreadCount {
  int meters = 0;
  long long held = 0;
  long long peak = 0;
};
thread_local ThreadCount count;

void note(void* pointer, long long sign) {
  if (count.meters == 0 || pointer == nullptr) return;
  count.held += sign * static_cast<long long>(malloc_usable_size(pointer));
  count.peak = std::max(count.peak, count.held);
}

}  // namespace

void* operator new(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  note(pointer, 1);
  return pointer;
}

void operator delete(void* pointer) noexcept {
  note(pointer, -1);
  std::free(pointer);
}

void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  note(pointer, -1);
  std::free(pointer);
}

namespace tavlo::testing {

AllocationMeter::AllocationMeter() {
  if (count.meters++ == 0) count.held = count.peak = 0;
}

AllocationMeter::~AllocationMeter() {
  --count.meters;
}

std::size_t AllocationMeter::peak_bytes() const {
  return static_cast<std::size_t>(count.peak);
}

}  // namespace tavlo::testing
