// The page's command channel. Each line of the input is one message body as a page posts it,
// handed to the program's application as the platform hands it over: decoded, then routed through
// the grants, every plugin and the application's own commands. A line that starts with "call:"
// comes from the one-to-one call window, every other line from the main window. A line that is a
// JSON object is sent as the top frame's bridge sends it, with the web view's secret put first,
// unless it starts with "frame:"; that line, and every line that is no object, goes as it stands,
// as from a frame that does not know the secret. Every answer is printed as the platform prints it
// for the page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "fuzz_app.hpp"

namespace {

using tavlo::framework::Json;

constexpr std::string_view kCallPrefix = "call:";
constexpr std::string_view kFramePrefix = "frame:";
constexpr std::string_view kCallWindow = "person-call";
constexpr std::string_view kMainWindow = "main";
const std::string kPageUrl = tavlo::framework::app_url("index.html");
constexpr std::string_view kSecret = "fuzz-page-secret";

void send(tavlo::fuzz::ProgramApp& program, std::string_view label, std::string_view body) {
  // As the platform hands over a message posted by the application's own page.
  std::string posted(body);
  if (body.starts_with(kFramePrefix)) {
    posted = body.substr(kFramePrefix.size());
  } else if (body.starts_with('{')) {
    posted = "{\"secret\":\"" + std::string(kSecret) + "\"," + std::string(body.substr(1));
  }
  tavlo::framework::PostedMessage message{std::string(label), kPageUrl, std::move(posted),
                                          std::string(kSecret)};
  program.app->receive(std::move(message),
                       tavlo::framework::Responder([](tavlo::framework::Reply reply) {
                         if (reply.ok()) {
                           (void)reply.value().dump(-1, ' ', false, Json::error_handler_t::replace);
                         }
                       }));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  (void)tavlo::fuzz::scratch_data_home();
  (void)tavlo::fuzz::program_context();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    tavlo::fuzz::ProgramApp program;
    (void)program.open(kMainWindow);
    (void)program.open(kCallWindow);
    auto input = tavlo::fuzz::text_of(data, size);
    while (!input.empty()) {
      const auto end = input.find('\n');
      auto line = input.substr(0, end);
      input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
      if (line.starts_with(kCallPrefix)) {
        send(program, kCallWindow, line.substr(kCallPrefix.size()));
      } else {
        send(program, kMainWindow, line);
      }
    }
  }
  tavlo::fuzz::clear_scratch_data_home();
  return 0;
}
