// The hand-off message of a second start, as the running process's listener receives it: decoded,
// and delivered through the single-instance plugin to the program's handler, which brings the
// main window back. Decoding and encoding must agree on every message that carries arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/single_instance.hpp"
#include "fuzz_app.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::scratch_data_home();
  (void)tavlo::fuzz::program_context();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message = tavlo::fuzz::text_of(data, size);
  const auto start = tavlo::framework::decode_hand_off(message);
  auto body = message;
  if (!body.empty() && body.back() == '\0') body.remove_suffix(1);
  if (body.find('|') != std::string_view::npos &&
      tavlo::framework::encode_hand_off(start) != std::string(body) + '\0') {
    tavlo::fuzz::broken("decoding and encoding disagree");
  }

  {
    tavlo::fuzz::ProgramApp program;
    // Main hidden in the tray, as it is when a second start usually comes.
    if (auto* main = program.open("main")) (void)main->hide();
    auto& world = program.platform->lock_world;
    if (!world.receiver) tavlo::fuzz::broken("the first start takes no hand-offs");
    world.receiver(tavlo::framework::kHandOffDataId, std::string(message));
    auto* main = program.platform->fake("main");
    if (main == nullptr || !main->state.visible) tavlo::fuzz::broken("main did not come back");
  }
  tavlo::fuzz::clear_scratch_data_home();
  return 0;
}
