/*
 * Applies the engine allocator's tunables first, then hands control to run().
 */
#include "lib/run.hpp"
#include "platform/linux/engine_allocator.hpp"

int main() {
  tavlo::platform::give_engine_allocator_tunables();
  tavlo::run();
}
