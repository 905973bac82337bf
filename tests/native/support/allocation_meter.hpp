#pragma once

// What the current thread holds on the heap while a meter lives: the most it held at
// once above what it held when the meter started. Containers, strings and the JSON reader all
// allocate through it, so a meter shows whether a call kept a large input in memory.

#include <cstddef>

namespace tavlo::testing {

class AllocationMeter {
 public:
  AllocationMeter();
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  [[nodiscard]] std::size_t peak_bytes() const;
};

}  // namespace tavlo::testing
