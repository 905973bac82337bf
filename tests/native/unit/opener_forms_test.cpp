// The entry point of the generated URL forms (tools/opener-url-forms.mjs): each form in the file
// named by TAVLO_OPENER_FORMS (one JSON string a line) goes through the opener as the main
// window's page sends it, with the system's handler faked; one JSON object a line goes to the file
// named by TAVLO_OPENER_RESULTS: whether it was handed over, the form handed over and what the
// opener's reader reads in that form. Skipped without the two files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/opener.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_system_opener.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::Reply;
using framework::Responder;

TEST(OpenerForms, GeneratedFormsFromTheNamedFile) {
  const char* forms_path = std::getenv("TAVLO_OPENER_FORMS");
  const char* results_path = std::getenv("TAVLO_OPENER_RESULTS");
  if (forms_path == nullptr || results_path == nullptr) {
    GTEST_SKIP() << "run by tools/opener-url-forms.mjs";
  }
  auto system = std::make_shared<testing::FakeSystemOpener>();
  const auto host_names = framework::create_default_host_name_encoder();
  framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
  builder.plugin(std::make_unique<framework::OpenerPlugin>(framework::LinkInterception::On, system,
                                                           host_names));
  auto app = builder.build(build_generated_context(generated_asset_descriptor()));
  ASSERT_TRUE(app.ok()) << app.error();

  std::ifstream forms(forms_path);
  std::ofstream results(results_path);
  ASSERT_TRUE(forms && results);
  for (std::string line; std::getline(forms, line);) {
    const auto url = Json::parse(line).get<std::string>();
    system->opened.clear();
    std::optional<Reply> reply;
    app.value()->dispatch(
        {"main", std::string(framework::kAppOrigin), "plugin:opener|open_url", Json{{"url", url}}},
        Responder([&](Reply r) { reply = std::move(r); }));
    ASSERT_TRUE(reply.has_value()) << url;
    Json result{{"accepted", reply->ok()}};
    if (reply->ok()) {
      ASSERT_EQ(system->opened.size(), 1U) << url;
      const auto& handed = system->opened.front().first;
      result["handed"] = handed;
      const auto reading = framework::read_url(handed, host_names.get());
      ASSERT_TRUE(reading.ok()) << handed;
      Json mail = Json::array();
      for (const auto& [name, value] : reading.value().mail) mail.push_back({name, value});
      result["reading"] = {{"scheme", reading.value().scheme},
                           {"user", reading.value().user ? Json(*reading.value().user) : Json()},
                           {"host", reading.value().host},
                           {"port", reading.value().port ? Json(*reading.value().port) : Json()},
                           {"mail", mail}};
    } else {
      result["error"] = reply->error();
    }
    results << result.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
}

}  // namespace
}  // namespace tavlo
