#pragma once

// What the fuzz targets share: a data directory of the process's own, emptied after every input,
// and the program's application assembled as run() assembles it, on the fake platform with fakes
// for the outside services (keyring, sound, HTTP, opener, notifications).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/host_names.hpp"
#include "lib/assembly.hpp"
#include "lib/command_bridge.hpp"
#include "lib/second_instance.hpp"
#include "lib/window_events.hpp"
#include "ringtone/ringtone.hpp"
#include "support/fake_credential_store.hpp"
#include "support/fake_http_client.hpp"
#include "support/fake_notifier.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_sound_player.hpp"
#include "support/fake_system_opener.hpp"
#include "support/manual_auto_stop.hpp"

namespace tavlo::fuzz {

namespace fs = std::filesystem;

// The application's data directory lives under this; set as XDG_DATA_HOME on first use and
// removed when the process ends. In memory where the system offers it: the program syncs every
// file it writes, which on a disk would slow each input down to a few a second.
inline const fs::path& scratch_data_home() {
  static const fs::path home = [] {
    std::error_code error;
    const fs::path memory = "/dev/shm";
    const auto parent = fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
                            ? memory
                            : fs::temp_directory_path();
    std::string pattern = (parent / "tavlo-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch_data_home(), ignored);
    });
    return fs::path(pattern);
  }();
  return home;
}

// Leaves no file of one input for the next, so every input runs the same way again.
inline void clear_scratch_data_home() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch_data_home(), ignored)) {
    fs::remove_all(entry.path(), ignored);
  }
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The generated context is built once; every application gets a copy.
inline const framework::Context& program_context() {
  static const framework::Context context = build_generated_context(generated_asset_descriptor());
  return context;
}

// Stops the fuzzer at once: an input broke a property the target checks.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// The program's application with its plugins in their real order. Outside services are fakes;
// the HTTP client answers only what a target tells it.
class ProgramApp {
 public:
  ProgramApp()
      : http(std::make_shared<testing::FakeHttpClient>()),
        ringtone_(std::make_shared<testing::FakeSoundPlayer>(), auto_stop_.host()) {
    Assembly assembly;
    assembly.make_platform = [this] {
      auto made = std::make_unique<testing::FakePlatform>();
      platform = made.get();
      return made;
    };
    assembly.http_client = http;
    assembly.system_opener = std::make_shared<testing::FakeSystemOpener>();
    // The real encoder, so links in other scripts reach the code that spells them in ASCII.
    assembly.host_names = framework::create_default_host_name_encoder();
    assembly.notifier = std::make_shared<testing::FakeNotifier>();
    assembly.on_second_instance = &handle_second_instance;
    assembly.on_window_event =
        window_event_listener([this] { (void)ringtone_.set_incoming_ringtone(false); });
    assembly.on_command = make_command_handler(credentials_, ringtone_);
    auto built = assemble(assembly).build(program_context());
    if (!built) {
      std::fprintf(stderr, "the application did not build: %s\n", built.error().c_str());
      std::abort();
    }
    app = std::move(built.value());
  }
  ProgramApp(const ProgramApp&) = delete;
  ProgramApp& operator=(const ProgramApp&) = delete;
  ~ProgramApp() {
    // Plugins and the command handler's vault join their workers here, before the fakes they use
    // go away.
    app.reset();
    auto_stop_.finish();
  }

  // Opens a configured window (or, for a label the configuration lacks, one on the main page).
  framework::Window* open(std::string_view label) {
    framework::WindowConfig config;
    if (const auto* configured = framework::find_window(app->config(), label)) {
      config = *configured;
    } else {
      config.label = std::string(label);
      config.page = "index.html";
    }
    auto window = app->create_window(config);
    return window ? window.value() : nullptr;
  }

  std::shared_ptr<testing::FakeHttpClient> http;
  testing::FakePlatform* platform = nullptr;
  std::unique_ptr<framework::App> app;

 private:
  testing::FakeCredentialStore credentials_;
  testing::ManualAutoStop auto_stop_;
  ringtone::Ringtone ringtone_;
};

}  // namespace tavlo::fuzz
