#pragma once

// Self-update: checks the release record at the configured endpoint, downloads the program
// archive, verifies its minisign signature against the configured public key before anything is
// unpacked, and installs it by swapping the installation directory (see program_install.hpp).
//
// Commands ("plugin:updater|…"):
//   check {timeout?}                 -> null, or {rid, currentVersion, version, date, body,
//   rawJson} download {rid, onEvent}          -> the id of the verified download install
//   {updateRid, bytesRid}    -> null once the update is in place download_and_install {rid,
//   onEvent} -> null once the update is in place
// Download progress reaches the calling window's page as events named channel_event_name(onEvent)
// whose payload is {event: "Started", data: {contentLength?}}, {event: "Progress", data:
// {chunkLength}} or {event: "Finished"}, all delivered before the command's answer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framework/config.hpp"
#include "framework/http_client.hpp"
#include "framework/plugin.hpp"
#include "framework/program_install.hpp"
#include "framework/resources.hpp"

namespace tavlo::framework {

// The key of this platform's build in a release record's "platforms".
#if defined(__aarch64__)
inline constexpr std::string_view kUpdaterPlatformKey = "linux-aarch64";
#else
inline constexpr std::string_view kUpdaterPlatformKey = "linux-x86_64";
#endif

// A check without a time-out of its own.
inline constexpr std::chrono::milliseconds kDefaultCheckTimeout{30'000};
// A download has no overall time limit (archives are large, links slow) but gives up when it
// stalls; its size is bounded by the configuration's max_download_bytes.
inline constexpr std::chrono::seconds kDownloadStallTimeout{60};
inline constexpr std::chrono::milliseconds kDownloadConnectTimeout{30'000};
inline constexpr std::size_t kMaxReleaseRecordBytes = 1024 * 1024;
// Progress is reported in pieces of at least this size (and the rest at the end), not per
// network read, so a large download does not flood the page.
inline constexpr std::uint64_t kProgressEventBytes = 64 * 1024;

inline constexpr std::string_view kChannelEventPrefix = "channel:";
[[nodiscard]] std::string channel_event_name(std::string_view channel);

// A release record:
// {"version", "notes"?, "pub_date"?, "platforms": {KEY: {"url", "signature"}}}.
struct ReleaseBuild {
  std::string url;
  std::string signature;  // the minisign signature file, as text or in base64
};

struct ReleaseManifest {
  std::string version_text;
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<ReleaseBuild> build;  // this platform's, when the release has one
  Json raw;
};

[[nodiscard]] Result<ReleaseManifest> parse_release_manifest(
    const Json& json, std::string_view platform_key = kUpdaterPlatformKey);

class UpdaterPlugin final : public Plugin {
 public:
  // Without an HTTP client every check fails; the program passes the operating system's.
  // `target` empty: the installation of the running program.
  explicit UpdaterPlugin(std::shared_ptr<HttpClient> http = nullptr,
                         std::optional<InstallTarget> target = std::nullopt);
  UpdaterPlugin(const UpdaterPlugin&) = delete;
  UpdaterPlugin& operator=(const UpdaterPlugin&) = delete;
  ~UpdaterPlugin() override;

  [[nodiscard]] std::string_view name() const override { return "updater"; }
  Result<void> initialize(App& app) override;
  bool handle(App& app, const Invocation& invocation) override;
  // Stops downloads in progress and waits for the workers.
  void on_exit(App& app) override;

 private:
  struct PendingUpdate;
  struct DownloadedUpdate;
  using Emit = std::function<void(Json)>;

  void check(const Invocation& invocation);
  void download(App& app, const Invocation& invocation, bool install);
  void install(const Invocation& invocation);

  [[nodiscard]] Result<Json> run_check(std::chrono::milliseconds timeout);
  [[nodiscard]] Result<std::optional<Json>> fetch_record(const std::string& endpoint,
                                                         std::chrono::milliseconds timeout);
  [[nodiscard]] Result<ArchiveFile> fetch_verified(const PendingUpdate& update, const Emit& emit);
  [[nodiscard]] Result<void> install_archive(const ArchiveFile& archive,
                                             const SemanticVersion& version);

  // Runs `work` on a worker thread; false once the plugin is stopping.
  bool spawn(std::function<void()> work);
  void stop_workers();

  std::shared_ptr<HttpClient> http_;
  std::optional<InstallTarget> target_;
  std::string target_error_;
  std::shared_ptr<ResourceTable> resources_;
  UpdaterConfig config_;
  std::string identifier_;
  std::string running_text_;
  SemanticVersion running_;

  std::mutex install_mutex_;

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex workers_mutex_;
  std::list<Worker> workers_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tavlo::framework
