#include "lib/run.hpp"

int main() {
  tavlo::run();
}
