// Release records: the body the update endpoint answers, taken through the program's update check
// and, when it offers a newer build, through the download up to the check of its signature (the
// download itself finds no server); and the record an installation carries ("release.json").

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "framework/program_install.hpp"
#include "framework/updater.hpp"
#include "fuzz_app.hpp"

namespace {

using tavlo::framework::Json;
using tavlo::framework::Reply;

// Far above what a fake answer takes; past it the fuzzer reports a hang.
constexpr auto kPatience = std::chrono::seconds(60);

Reply call(tavlo::fuzz::ProgramApp& program, std::string key, Json args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto answer = promise->get_future();
  program.app->dispatch(
      {"main", std::string(tavlo::framework::kAppOrigin), std::move(key), std::move(args)},
      tavlo::framework::Responder(
          [promise](Reply reply) { promise->set_value(std::move(reply)); }));
  if (answer.wait_for(kPatience) != std::future_status::ready) {
    tavlo::fuzz::broken("the updater did not answer");
  }
  auto reply = answer.get();
  if (reply) (void)reply->dump(-1, ' ', false, Json::error_handler_t::replace);
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::scratch_data_home();
  (void)tavlo::fuzz::program_context();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = tavlo::fuzz::text_of(data, size);
  {
    tavlo::fuzz::ProgramApp program;
    (void)program.open("main");
    for (const auto& endpoint : program.app->config().updater.endpoints) {
      program.http->respond(endpoint, {200, std::string(body)});
    }
    const auto found = call(program, "plugin:updater|check", {{"timeout", 30000}});
    if (found && found->is_object() && found->contains("rid")) {
      (void)call(program, "plugin:updater|download", {{"rid", (*found)["rid"]}, {"onEvent", 1}});
    }
  }

  const auto installation = tavlo::fuzz::scratch_data_home() / "installation";
  std::filesystem::create_directories(installation);
  std::ofstream(installation / tavlo::framework::kReleaseRecordFile, std::ios::binary)
      .write(body.data(), std::ssize(body));
  (void)tavlo::framework::read_release_record(installation);
  tavlo::fuzz::clear_scratch_data_home();
  return 0;
}
