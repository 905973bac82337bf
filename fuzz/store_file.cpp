// A key/value store file as found on disk: parsed, loaded by the store plugin, written back and
// read again. Whatever loads must save to a file that loads to the same data, and a file the
// parser refuses must not load.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/store.hpp"
#include "fuzz_app.hpp"

namespace {

using tavlo::framework::Json;
using tavlo::framework::Reply;

// Used both as the directory the input is written to and as the application's identifier. The two
// must agree for the plugin to load the file written here.
constexpr std::string_view kIdentifier = "uz.tavlo.desktop";
constexpr std::string_view kStoreFile = "settings.json";

// Hands the command straight to the plugin, without the page checks and grants of dispatch(). The
// responder writes to a local variable, so the reply has to come before handle() returns; a
// command not handled or not yet answered ends the run.
Reply call(tavlo::framework::App& app, std::string command, Json args) {
  std::optional<Reply> answer;
  tavlo::framework::Invocation invocation{
      std::move(command),
      std::move(args),
      "main",
      tavlo::framework::Responder([&answer](Reply reply) { answer = std::move(reply); }),
      {}};
  if (!app.plugin<tavlo::framework::StorePlugin>()->handle(app, invocation) || !answer) {
    tavlo::fuzz::broken("the store did not answer");
  }
  return std::move(*answer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::scratch_data_home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tavlo::fuzz::text_of(data, size);
  const auto parsed = tavlo::framework::parse_store_text(text, kStoreFile);
  // With the replace handler, a string that is not UTF-8 is printed with substitutes instead of
  // throwing.
  if (parsed) (void)parsed->dump(-1, ' ', false, Json::error_handler_t::replace);

  const auto dir = tavlo::fuzz::scratch_data_home() / kIdentifier;
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // plugin loads them. Binary mode keeps them exactly as given.
  std::ofstream(dir / kStoreFile, std::ios::binary).write(text.data(), std::ssize(text));
  {
    tavlo::framework::Context context;
    context.config.identifier = std::string(kIdentifier);
    tavlo::framework::Builder builder(
        [] { return std::make_unique<tavlo::testing::FakePlatform>(); });
    builder.plugin(std::make_unique<tavlo::framework::StorePlugin>());
    auto app = builder.build(std::move(context));
    if (!app) tavlo::fuzz::broken("the application did not build");
    auto& running = **app;

    // With autoSave off, the explicit "save" below is what should write the file.
    const Json load_args = {{"path", kStoreFile}, {"options", {{"autoSave", false}}}};
    const auto rid = call(running, "load", load_args);
    // Checks both directions: a refused file that loads fails here, and so does a parsed file that
    // does not load.
    if (rid.ok() != parsed.ok()) tavlo::fuzz::broken("loading and parsing disagree");
    if (rid.ok()) {
      const auto entries = call(running, "entries", {{"rid", *rid}});
      // Compares counts only: three keys parsed must give three entries. The values are compared
      // after saving.
      if (!entries || entries->size() != parsed->size()) tavlo::fuzz::broken("entries");
      if (!call(running, "save", {{"rid", *rid}})) tavlo::fuzz::broken("save");
      const auto saved = tavlo::framework::read_file(dir / kStoreFile);
      if (!saved) tavlo::fuzz::broken("the saved file cannot be read");
      const auto reread = tavlo::framework::parse_store_text(*saved, kStoreFile);
      // Compares parsed values, not text, so a change of spacing such as {"a": 1} to {"a":1}
      // passes.
      if (!reread || *reread != *parsed) tavlo::fuzz::broken("the saved file differs");
    }
  }
  // The application went out of scope above, so its plugin is destroyed before its files are
  // removed.
  tavlo::fuzz::clear_scratch_data_home();
  return 0;
}
