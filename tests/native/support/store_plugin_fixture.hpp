#pragma once

// The store plugin's tests: an application with a fresh store plugin over a scratch data home,
// its commands answered in place, and the store files on disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/command_args.hpp"
#include "framework/store.hpp"
#include "support/fake_platform.hpp"

namespace tavlo::testing {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using framework::StorePlugin;

class StorePluginTest : public ::testing::Test {
 protected:
  static constexpr auto kPatience = std::chrono::seconds(5);

  void SetUp() override {
    data_home_ = std::filesystem::path(::testing::TempDir()) /
                 ("store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(data_home_);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(data_home_);
  }

  // (Re)starts the application with a fresh store plugin, as a new process would.
  void start(framework::StoreFileWriter writer = framework::write_file_atomically) {
    app_.reset();
    framework::Context context;
    context.config.identifier = "uz.tavlo.desktop";
    framework::Builder builder([] { return std::make_unique<FakePlatform>(); });
    builder.plugin(std::make_unique<StorePlugin>(std::move(writer)));
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app.ok());
    app_ = std::move(app.value());
  }

  StorePlugin& plugin() { return *app_->plugin<StorePlugin>(); }

  Reply call(std::string command, Json args = Json::object()) {
    std::optional<Reply> reply;
    Invocation invocation{std::move(command),
                          std::move(args),
                          "main",
                          Responder([&](Reply r) { reply = std::move(r); }),
                          {}};
    EXPECT_TRUE(plugin().handle(*app_, invocation)) << invocation.command;
    if (!reply) return fail("no answer");
    return *reply;
  }

  Json ok(std::string command, Json args = Json::object()) {
    auto reply = call(command, std::move(args));
    EXPECT_TRUE(reply.ok()) << command << ": " << (reply.ok() ? "" : reply.error());
    return reply.ok() ? reply.value() : Json();
  }

  std::uint64_t load(std::string path, Json options = Json::object()) {
    return ok("load", {{"path", std::move(path)}, {"options", std::move(options)}})
        .get<std::uint64_t>();
  }

  [[nodiscard]] std::filesystem::path dir() const { return data_home_ / "uz.tavlo.desktop"; }
  [[nodiscard]] std::filesystem::path file(std::string_view name) const {
    return dir() / std::string(name);
  }

  void write(std::string_view name, std::string_view text) const {
    std::filesystem::create_directories(file(name).parent_path());
    std::ofstream(file(name), std::ios::binary) << text;
  }

  // The file's JSON, or null when it is missing or unreadable.
  [[nodiscard]] Json on_disk(std::string_view name) const {
    auto text = framework::read_file(file(name));
    if (!text) return nullptr;
    return Json::parse(*text, nullptr, false);
  }

  // Polls the file until `predicate` holds or patience runs out.
  template <typename P>
  bool eventually_on_disk(std::string_view name, P predicate) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (predicate(on_disk(name))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::filesystem::path data_home_;
  std::unique_ptr<framework::App> app_;
};

// The options of a store that only a save writes.
inline const Json kManual = {{"autoSave", false}};

}  // namespace tavlo::testing
