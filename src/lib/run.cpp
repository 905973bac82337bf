#include "lib/run.hpp"

#include "lib/assembly.hpp"

namespace tavlo {

void run() {
  Assembly assembly;
  assembly.make_platform = &framework::create_default_platform;
  assembly.build_context = &build_generated_context;
  assembly.assets = generated_asset_descriptor();
  run_with(std::move(assembly));
}

}  // namespace tavlo
