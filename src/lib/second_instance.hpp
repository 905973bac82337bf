#pragma once

// What the running process does when a second start of the program hands over to it.

#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace tavlo {

// The page and title of a main window made afresh when the original one is gone.
inline constexpr std::string_view kMainWindowPage = "index.html";
inline constexpr std::string_view kMainWindowTitle = "Tavlo";

// Brings `main` to the front; when it is gone, creates a new `main` on the web client's page with
// every other setting at the framework's default. The second start's arguments and working
// directory are ignored: it opens no file and takes no option.
void handle_second_instance(framework::App& app, const std::vector<std::string>& args,
                            const std::string& cwd);

}  // namespace tavlo
