#include "framework/app_info.hpp"

#include <string>

#include "framework/app.hpp"
#include "framework/command_args.hpp"

namespace tavlo::framework {

bool AppInfoPlugin::handle(App& app, const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto& answer = invocation.responder;
  const auto& config = app.config();
  if (command == "version") {
    answer.resolve(config.version_text);
  } else if (command == "name") {
    answer.resolve(config.product_name);
  } else if (command == "identifier") {
    answer.resolve(config.identifier);
  } else if (command == "framework_version") {
    answer.resolve(std::string(kFrameworkVersion));
  } else if (command == "bundle_type") {
    // The program runs from the build or an archive; no installer package records itself.
    answer.resolve(nullptr);
  } else if (command == "supports_multiple_windows") {
    answer.resolve(true);
  } else if (command == "register_listener" || command == "remove_listener") {
    // The desktop application raises no application-level events, so there is nothing to
    // subscribe to; the arguments are still checked so a malformed call is refused.
    const auto event = required_string(invocation.args, "event", command);
    if (!event) {
      answer.reject(event.error());
    } else {
      answer.resolve(nullptr);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace tavlo::framework
