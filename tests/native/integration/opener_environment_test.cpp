// Applications the shell opens start with the user's environment: the allocator thresholds the
// shell gives the web engine's processes stay with the engine.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/linux/engine_allocator.hpp"
#include "platform/linux/gio_opener.hpp"
#include "support/process.hpp"

namespace tavlo {
namespace {

namespace fs = std::filesystem;
using testing::eventually;

constexpr const char* kProbeId = "tavlo-environment-probe";

class OpenerEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("tavlo-opener-" + std::to_string(::getpid()));
    fs::create_directories(home_ / "applications");
    output_ = home_ / "environment.txt";
    const auto script = home_ / "probe.sh";
    std::ofstream(script) << "#!/bin/sh\nenv > '" << output_.string() << ".part'\nmv '"
                          << output_.string() << ".part' '" << output_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(home_ / "applications" / (std::string(kProbeId) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Probe\nExec=" << script.string() << " %u\n";
    // The desktop entry is looked up under the user's data directory; GLib reads it once.
    ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
  }

  void TearDown() override { fs::remove_all(home_); }

  // The opened application's value of the variable, nullopt when it has none.
  std::optional<std::string> opened_application_sees() {
    platform::GioOpener opener;
    EXPECT_TRUE(opener.open("https://tavlo.uz/", std::string(kProbeId)).ok());
    EXPECT_TRUE(eventually([&] { return fs::exists(output_); }));
    std::ifstream environment(output_);
    const std::string prefix = std::string(platform::kAllocatorTunablesVariable) + "=";
    for (std::string line; std::getline(environment, line);) {
      if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return std::nullopt;
  }

  fs::path home_;
  fs::path output_;
};

TEST_F(OpenerEnvironment, AnApplicationGetsNoneWhenTheUserHadNone) {
  ::unsetenv(platform::kAllocatorTunablesVariable);
  platform::give_engine_allocator_tunables();
  ASSERT_NE(std::getenv(platform::kAllocatorTunablesVariable), nullptr);

  EXPECT_EQ(opened_application_sees(), std::nullopt);
}

TEST_F(OpenerEnvironment, AnApplicationGetsTheUsersOwnSettings) {
  ::setenv(platform::kAllocatorTunablesVariable, "glibc.malloc.arena_max=2", 1);
  platform::give_engine_allocator_tunables();
  ASSERT_NE(std::string(std::getenv(platform::kAllocatorTunablesVariable)),
            "glibc.malloc.arena_max=2");

  EXPECT_EQ(opened_application_sees(), "glibc.malloc.arena_max=2");
}

}  // namespace
}  // namespace tavlo
