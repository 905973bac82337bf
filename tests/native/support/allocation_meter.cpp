#include "support/allocation_meter.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVLO_METER_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVLO_METER_HOOKS 1
#endif

#ifdef TAVLO_METER_HOOKS
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// Plain values only: an allocation may be counted before anything else of the thread is set up.
struct ThreadCount {
  int meters = 0;
  long long held = 0;
  long long peak = 0;
};
thread_local ThreadCount count;

void add(long long bytes) {
  if (count.meters == 0) return;
  count.held += bytes;
  count.peak = std::max(count.peak, count.held);
}

}  // namespace

#ifdef TAVLO_METER_HOOKS

// Under the sanitizers the allocator is theirs: replacing operator new would pair its blocks with
// their free, so the meter listens to the allocator's own hooks instead.
namespace {

void on_malloc(const volatile void* pointer, std::size_t size) {
  if (pointer != nullptr) add(static_cast<long long>(size));
}

void on_free(const volatile void* pointer) {
  if (pointer == nullptr || count.meters == 0) return;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the hook's type, not a write.
  const auto* block = const_cast<const void*>(pointer);
  if (__sanitizer_get_ownership(block) != 0) {
    add(-static_cast<long long>(__sanitizer_get_allocated_size(block)));
  }
}

void install_hooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  (void)installed;
}

}  // namespace

#else

void* operator new(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  if (count.meters != 0) add(static_cast<long long>(malloc_usable_size(pointer)));
  return pointer;
}

void operator delete(void* pointer) noexcept {
  if (pointer != nullptr && count.meters != 0) {
    add(-static_cast<long long>(malloc_usable_size(pointer)));
  }
  std::free(pointer);
}

void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  ::operator delete(pointer);
}

namespace {
void install_hooks() {}
}  // namespace

#endif

namespace tavlo::testing {

AllocationMeter::AllocationMeter() {
  install_hooks();
  if (count.meters++ == 0) count.held = count.peak = 0;
}

AllocationMeter::~AllocationMeter() {
  --count.meters;
}

std::size_t AllocationMeter::peak_bytes() const {
  return static_cast<std::size_t>(count.peak);
}

}  // namespace tavlo::testing
