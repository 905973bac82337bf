// The window-state file as found on disk: parsed, written back and parsed again to the same
// states, then restored onto the program's windows and saved at exit as the plugin does.

#include "framework/window_state.hpp"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "framework/app.hpp"
#include "fuzz_app.hpp"

namespace {

constexpr std::string_view kIdentifier = "uz.tavlo.desktop";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::scratch_data_home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tavlo::fuzz::text_of(data, size);
  const auto states = tavlo::framework::parse_window_states(text);
  const auto written = tavlo::framework::serialize_window_states(states);
  if (tavlo::framework::parse_window_states(written) != states) {
    tavlo::fuzz::broken("the states written back read differently");
  }

  const auto dir = tavlo::fuzz::scratch_data_home() / kIdentifier;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / tavlo::framework::kWindowStateFile, std::ios::binary)
      .write(text.data(), std::ssize(text));
  {
    tavlo::framework::Context context;
    context.config.identifier = std::string(kIdentifier);
    tavlo::framework::Builder builder([] {
      auto platform = std::make_unique<tavlo::testing::FakePlatform>();
      // A second monitor left of the first, as a laptop beside a screen.
      platform->monitors.push_back({-1280, 0, 1280, 1024});
      return platform;
    });
    builder.plugin(std::make_unique<tavlo::framework::WindowStatePlugin>(
        tavlo::framework::WindowStateOptions{}));
    auto app = builder.build(std::move(context));
    if (!app) tavlo::fuzz::broken("the application did not build");
    // Every window the file names, and main whether it names it or not.
    auto labels = std::set<std::string>{"main"};
    for (const auto& [label, state] : states) labels.insert(label);
    for (const auto& label : labels) {
      tavlo::framework::WindowConfig config;
      config.label = label;
      config.page = "index.html";
      (void)(*app)->create_window(config);
    }
    (*app)->plugin<tavlo::framework::WindowStatePlugin>()->on_exit(**app);
  }
  tavlo::fuzz::clear_scratch_data_home();
  return 0;
}
