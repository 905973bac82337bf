/*
 * Answers a page's update commands: it looks for a newer release, downloads its signed archive and
 * installs it, with the network and installation work on worker threads. A check stores the
 * release it found under a resource id; a download looks that id up, streams the archive through
 * the signature verifier and either installs it or stores it under a second id, which a later
 * install command passes along with the first. Arguments and ids are checked before a worker
 * starts. One stopping flag refuses new workers and cancels transfers, and shutdown joins the
 * workers that remain.
 */
#include "framework/updater.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/json_input.hpp"
#include "framework/minisign.hpp"
#include "framework/page_bridge.hpp"
#include "framework/process.hpp"
#include "framework/semantic_version.hpp"

namespace tavlo::framework {
namespace {

// Must stay in lower case, since the comparison below lowers only the URL's characters.
constexpr std::string_view kHttpsPrefix = "https://";
constexpr long kNoContent = 204;

constexpr std::string_view kNoHttpClient = "the updater has no HTTP client";
constexpr std::string_view kNoEndpoints = "no update endpoint is configured";
constexpr std::string_view kNoValidRecord =
    "could not fetch a valid release record from the update endpoints: ";
constexpr std::string_view kBusy = "this update is already being downloaded";
constexpr std::string_view kStopping = "the application is closing";
constexpr std::string_view kCancelled = "the update download was cancelled";
constexpr std::string_view kRecordTooLarge = "the release record is too large";
constexpr std::string_view kBadPublicKey = "the configured update public key is invalid: ";
constexpr std::string_view kBadSignature = "the update's signature is invalid: ";
constexpr std::string_view kRefused = "the update was refused: ";
constexpr std::string_view kOtherUpdate = "the downloaded update belongs to another update";
constexpr std::string_view kExpectChannel = "a channel id (a string or an unsigned integer)";

std::string download_too_large_text(std::uint64_t limit) {
  return "the update download is larger than the limit of " + std::to_string(limit) + " bytes";
}

bool is_success(long status) {
  return status >= 200 && status < 300;
}

bool is_https(std::string_view url) {
  if (url.size() < kHttpsPrefix.size()) return false;
  return std::equal(kHttpsPrefix.begin(), kHttpsPrefix.end(), url.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// A number and its decimal string name the same channel: 7 and "7" both give "7". Negative
// numbers, fractions and the empty string are refused.
Result<std::string> channel_of(const Json& args, std::string_view command) {
  const auto value = TRY(required_value(args, "onEvent", command));
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    return std::to_string(value.get<std::uint64_t>());
  }
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
    return value.get<std::string>();
  }
  return fail(invalid_args_text("onEvent", command, type_mismatch_reason(value, kExpectChannel)));
}

// A value of another type counts as absent, so a null "notes" is simply no notes, while a numeric
// "version" makes the record fail as having none.
std::optional<std::string> optional_text(const Json& json, std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::string channel_event_name(std::string_view channel) {
  return std::string(kChannelEventPrefix) + std::string(channel);
}

// A record without a build for this platform still parses, with `build` left empty, so that the
// caller can compare versions first. A build entry that is present but lacks a text url or
// signature fails the whole record, whatever its version.
Result<ReleaseManifest> parse_release_manifest(const Json& json, std::string_view platform_key) {
  if (!json.is_object()) return fail("the release record is not a JSON object");
  ReleaseManifest manifest;
  const auto version = optional_text(json, "version");
  if (!version) return fail("the release record has no version");
  manifest.version_text = *version;
  auto parsed = parse_semantic_version(*version);
  if (!parsed) return fail("the release record's version is not a semantic version: " + *version);
  manifest.version = std::move(parsed.value());
  manifest.notes = optional_text(json, "notes");
  manifest.pub_date = optional_text(json, "pub_date");
  const auto platforms = json.find("platforms");
  if (platforms != json.end() && platforms->is_object()) {
    const auto build = platforms->find(platform_key);
    if (build != platforms->end()) {
      const auto url = build->is_object() ? optional_text(*build, "url") : std::nullopt;
      const auto signature = build->is_object() ? optional_text(*build, "signature") : std::nullopt;
      if (!url || !signature) {
        return fail("the release record's build for " + std::string(platform_key) +
                    " needs a url and a signature");
      }
      manifest.build = ReleaseBuild{*url, *signature};
    }
  }
  manifest.raw = json;
  return manifest;
}

// The update a check found, held by id until the page closes it.
struct UpdaterPlugin::PendingUpdate final : Resource {
  std::string version_text;
  SemanticVersion version;
  ReleaseBuild build;
  // Claimed by the download command and cleared by its worker, so one found update has at most one
  // download running.
  std::atomic<bool> busy{false};
};

// A download whose signature held, ready to install.
struct UpdaterPlugin::DownloadedUpdate final : Resource {
  DownloadedUpdate(SemanticVersion version, ArchiveFile archive)
      : version(std::move(version)), archive(std::move(archive)) {}
  SemanticVersion version;
  ArchiveFile archive;
};

UpdaterPlugin::UpdaterPlugin(std::shared_ptr<HttpClient> http, std::optional<InstallTarget> target)
    : http_(std::move(http)), target_(std::move(target)) {}

// Workers capture `this`, so they must be joined before the members go. After on_exit the list is
// already empty and this does nothing.
UpdaterPlugin::~UpdaterPlugin() {
  stop_workers();
}

Result<void> UpdaterPlugin::initialize(App& app) {
  resources_ = resource_table_of(app);
  const auto& config = app.config();
  config_ = config.updater;
  identifier_ = config.identifier;
  running_text_ = config.version_text;
  running_ = config.version;
  // A target passed to the constructor is kept. Failing to find the program does not fail
  // initialization: the error is stored and reported when an installation is tried, so checks and
  // downloads still work.
  if (!target_) {
    // Read now, before an installed update can replace the file behind the running program.
    auto program = current_program_path();
    if (program) {
      target_ = install_target_of(*program);
    } else {
      target_error_ = program.error();
    }
  }
  // An update stopped half-way by an earlier run left its trees beside the installation.
  if (target_) remove_interrupted_updates(*target_);
  return {};
}

void UpdaterPlugin::on_exit(App& /*app*/) {
  stop_workers();
}

// False means only that the command is unknown. A known command returns true even when it is
// rejected, because its responder carries the outcome.
bool UpdaterPlugin::handle(App& app, const Invocation& invocation) {
  const auto& command = invocation.command;
  if (command == "check") {
    check(invocation);
  } else if (command == "download") {
    download(app, invocation, false);
  } else if (command == "download_and_install") {
    download(app, invocation, true);
  } else if (command == "install") {
    install(invocation);
  } else {
    return false;
  }
  return true;
}

void UpdaterPlugin::check(const Invocation& invocation) {
  const auto timeout = optional_u64(invocation.args, "timeout", invocation.command);
  if (!timeout) {
    invocation.responder.reject(timeout.error());
    return;
  }
  // A missing timeout and a timeout of 0 both select the default; 5000 gives five seconds.
  const auto limit =
      timeout->value_or(0) > 0 ? std::chrono::milliseconds(**timeout) : kDefaultCheckTimeout;
  const auto responder = invocation.responder;
  if (!spawn([this, responder, limit] { responder.answer(run_check(limit)); })) {
    responder.reject(std::string(kStopping));
  }
}

void UpdaterPlugin::download(App& app, const Invocation& invocation, bool install) {
  const auto& command = invocation.command;
  const auto responder = invocation.responder;
  const auto rid = required_u64(invocation.args, "rid", command);
  if (!rid) return responder.reject(rid.error());
  const auto channel = channel_of(invocation.args, command);
  if (!channel) return responder.reject(channel.error());
  // Looked up before the worker starts; the worker then holds its own shared pointer, so closing
  // the id during the download does not destroy the update under it.
  auto update = resources_->get<PendingUpdate>(*rid);
  if (!update) return responder.reject(update.error());
  // The exchange tests and claims in one step, so of two simultaneous requests only one sees
  // false. It comes after the other checks, so a request they reject leaves no claim behind.
  if ((*update)->busy.exchange(true)) return responder.reject(std::string(kBusy));

  // Events go to the calling window only, through the event loop, ahead of the answer.
  Emit emit = [&app, label = invocation.window_label,
               event = channel_event_name(*channel)](const Json& message) {
    // The script is built on the worker, but the window is looked up by label when the posted task
    // runs. If the window has closed by then, the event is dropped.
    app.platform().post([&app, label, script = page_event_script(event, message)] {
      if (auto* window = app.window(label)) window->evaluate_script(script);
    });
  };
  auto work = [this, responder, install, emit = std::move(emit), held = *update] {
    auto answer = [&]() -> Result<Json> {
      auto archive = TRY(fetch_verified(*held, emit));
      if (install) {
        TRY_VOID(install_archive(archive, held->version));
        return Json(nullptr);
      }
      return Json(
          resources_->add(std::make_shared<DownloadedUpdate>(held->version, std::move(archive))));
    }();
    // Cleared before the answer, on success and failure alike, so a page that retries as soon as
    // it hears back is not told the update is busy.
    held->busy = false;
    responder.answer(std::move(answer));
  };
  // With no worker started, nothing else would release the claim, so it is undone here.
  if (!spawn(std::move(work))) {
    (*update)->busy = false;
    responder.reject(std::string(kStopping));
  }
}

void UpdaterPlugin::install(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto responder = invocation.responder;
  const auto update_rid = required_u64(invocation.args, "updateRid", command);
  if (!update_rid) return responder.reject(update_rid.error());
  const auto bytes_rid = required_u64(invocation.args, "bytesRid", command);
  if (!bytes_rid) return responder.reject(bytes_rid.error());
  const auto update = resources_->get<PendingUpdate>(*update_rid);
  if (!update) return responder.reject(update.error());
  const auto bytes = resources_->get<DownloadedUpdate>(*bytes_rid);
  if (!bytes) return responder.reject(bytes.error());
  // The two ids are matched by release version: an archive of 1.3.0 cannot be installed under an
  // id whose check found 1.4.0.
  if ((*bytes)->version != (*update)->version) return responder.reject(std::string(kOtherUpdate));
  auto work = [this, responder, bytes = *bytes] {
    auto installed = install_archive(bytes->archive, bytes->version);
    responder.answer(installed ? Reply(Json(nullptr)) : Reply(installed.failure()));
  };
  if (!spawn(std::move(work))) responder.reject(std::string(kStopping));
}

// An endpoint that cannot be reached or gives an unusable record passes the turn to the next, and
// only the last such error is reported. A "no update" answer, a release that is not newer, or a
// newer one without a build for this platform ends the search at once. The timeout is given to
// each endpoint anew, so failed tries add up.
Result<Json> UpdaterPlugin::run_check(std::chrono::milliseconds timeout) {
  if (!http_) return fail(std::string(kNoHttpClient));
  if (config_.endpoints.empty()) return fail(std::string(kNoEndpoints));
  std::string last_error;
  // The endpoints are tried in their order until one gives a usable answer.
  for (const auto& endpoint : config_.endpoints) {
    if (!is_https(endpoint)) {
      last_error = "the update endpoint must use https: " + endpoint;
      continue;
    }
    auto record = fetch_record(endpoint, timeout);
    if (!record) {
      last_error = record.error();
      continue;
    }
    if (!*record) return Json(nullptr);
    auto manifest = parse_release_manifest(**record);
    if (!manifest) {
      last_error = manifest.error();
      continue;
    }
    // With 1.2.0 running, a record for 1.2.0 or 1.1.9 answers null and 1.3.0 goes on. This
    // precedes the build check, so an old release lacking this platform's build is no error.
    if (compare_versions(manifest->version, running_) <= 0) return Json(nullptr);
    if (!manifest->build) {
      return fail("the release " + manifest->version_text + " has no build for " +
                  std::string(kUpdaterPlatformKey));
    }
    auto update = std::make_shared<PendingUpdate>();
    update->version_text = manifest->version_text;
    update->version = manifest->version;
    update->build = *manifest->build;
    const auto rid = resources_->add(update);
    return Json{{"rid", rid},
                {"currentVersion", running_text_},
                {"version", manifest->version_text},
                {"date", manifest->pub_date ? Json(*manifest->pub_date) : Json(nullptr)},
                {"body", manifest->notes ? Json(*manifest->notes) : Json(nullptr)},
                {"rawJson", manifest->raw}};
  }
  return fail(std::string(kNoValidRecord) + last_error);
}

// The endpoint's release record, or nullopt when it answers that there is no update.
Result<std::optional<Json>> UpdaterPlugin::fetch_record(const std::string& endpoint,
                                                        std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.url = endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.timeout = timeout;
  request.connect_timeout = std::min(timeout, kDownloadConnectTimeout);
  long status = 0;
  std::string body;
  std::string reason;
  HttpReceiver receiver;
  receiver.on_start = [&](const HttpResponseStart& start) {
    status = start.status;
    return true;
  };
  receiver.on_data = [&](std::span<const std::uint8_t> bytes) {
    // Counted before appending, so the body never grows past the limit. The reason is kept aside
    // because the client's own error would only tell of an aborted transfer.
    if (body.size() + bytes.size() > kMaxReleaseRecordBytes) {
      reason = kRecordTooLarge;
      return false;
    }
    body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  };
  receiver.cancelled = [this] { return stopping_.load(); };
  if (auto fetched = http_->get(request, receiver); !fetched) {
    return fail(reason.empty() ? fetched.error() : reason);
  }
  // Must come before the parse: a 204 response has no body, and empty text is not valid JSON.
  if (status == kNoContent) return std::optional<Json>{};
  if (!is_success(status)) {
    return fail("the update endpoint answered with HTTP status " + std::to_string(status));
  }
  auto json = parse_json_input(body);
  if (!json) return fail("the release record is not valid JSON");
  return std::optional<Json>(std::move(json.value()));
}

// The key, signature and URL are checked before the request, so a bad configuration or record
// costs no download. Each chunk then goes to the verifier and the archive file, and the archive is
// returned only after the verifier's final verdict.
Result<ArchiveFile> UpdaterPlugin::fetch_verified(const PendingUpdate& update, const Emit& emit) {
  if (!http_) return fail(std::string(kNoHttpClient));
  const auto key = parse_minisign_public_key(config_.pubkey);
  if (!key) return fail(std::string(kBadPublicKey) + key.error());
  const auto signature = parse_minisign_signature(update.build.signature);
  if (!signature) return fail(std::string(kBadSignature) + signature.error());
  auto verifier = MinisignVerifier::create(*key, *signature);
  if (!verifier) return fail(std::string(kRefused) + verifier.error());
  if (!is_https(update.build.url)) {
    return fail("the update must be downloaded over https: " + update.build.url);
  }
  auto archive = TRY(ArchiveFile::create());

  HttpRequest request;
  request.url = update.build.url;
  request.headers = {{"Accept", "application/octet-stream"}};
  request.connect_timeout = kDownloadConnectTimeout;
  request.stall_timeout = kDownloadStallTimeout;
  std::string reason;
  std::optional<std::uint64_t> declared;
  std::uint64_t received = 0;
  std::uint64_t unreported = 0;
  HttpReceiver receiver;
  receiver.on_start = [&](const HttpResponseStart& start) {
    if (!is_success(start.status)) {
      reason = "the update download failed with HTTP status " + std::to_string(start.status);
      return false;
    }
    declared = start.content_length;
    // An announced size over the limit ends the transfer before "Started" is sent, so the page
    // sees no progress for it.
    if (declared && *declared > config_.max_download_bytes) {
      reason = download_too_large_text(config_.max_download_bytes);
      return false;
    }
    Json data = Json::object();
    if (declared) data["contentLength"] = *declared;
    emit({{"event", "Started"}, {"data", std::move(data)}});
    return true;
  };
  receiver.on_data = [&](std::span<const std::uint8_t> bytes) {
    // A server that announced less, or nothing, is stopped at the limit all the same.
    if (bytes.size() > config_.max_download_bytes - received) {
      reason = download_too_large_text(config_.max_download_bytes);
      return false;
    }
    if (auto checked = verifier->update(bytes); !checked) {
      reason = std::string(kRefused) + checked.error();
      return false;
    }
    if (auto stored = archive.append(bytes); !stored) {
      reason = stored.error();
      return false;
    }
    received += bytes.size();
    unreported += bytes.size();
    // Small chunks are gathered into one event, and the exchange sends the gathered count while
    // resetting it. The remainder is sent after the transfer, so the lengths add up to the bytes
    // received.
    if (unreported >= kProgressEventBytes) {
      emit({{"event", "Progress"}, {"data", {{"chunkLength", std::exchange(unreported, 0)}}}});
    }
    return true;
  };
  receiver.cancelled = [this] { return stopping_.load(); };
  if (auto fetched = http_->get(request, receiver); !fetched) {
    // A reason set by the callbacks is the most precise and goes first; then a shutdown is
    // reported as a cancellation, and otherwise the client's error is passed on.
    if (!reason.empty()) return fail(reason);
    return fail(stopping_ ? std::string(kCancelled) : fetched.error());
  }
  if (unreported > 0) emit({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
  // Applies only when the server announced a length; without one, the signature check below has to
  // catch a short file.
  if (declared && received != *declared) {
    return fail("the update download is incomplete: " + std::to_string(received) + " of " +
                std::to_string(*declared) + " bytes");
  }
  // Tells the page that the transfer is over, not that the update is accepted; the signature's
  // verdict arrives with the command's answer.
  emit({{"event", "Finished"}});
  // Nothing of the download is unpacked, let alone run, unless the signature holds.
  if (auto verified = verifier->finish(); !verified) {
    return fail(std::string(kRefused) + verified.error());
  }
  return archive;
}

Result<void> UpdaterPlugin::install_archive(const ArchiveFile& archive,
                                            const SemanticVersion& version) {
  if (!target_) return fail("cannot find the program's installation: " + target_error_);
  // One installation at a time: a second one then finds the first in place and is refused.
  std::lock_guard lock(install_mutex_);
  return install_program_archive(archive, *target_, {identifier_, version, running_});
}

// Finished workers are collected here, whenever a new one starts, so the list does not grow with
// each command.
bool UpdaterPlugin::spawn(std::function<void()> work) {
  std::lock_guard lock(workers_mutex_);
  // Read under the lock that stop_workers holds while setting it, so no thread can join the list
  // after that list was taken for shutdown.
  if (stopping_) return false;
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      // The flag is set as the thread's last step, so this join returns almost at once. It is
      // still required: destroying a joinable std::thread terminates the program.
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done] {
    work();
    *done = true;
  });
  workers_.push_back({std::move(thread), std::move(done)});
  return true;
}

// Transfers notice the flag through their `cancelled` callback, but an installation under way is
// waited for. A second call finds an empty list.
void UpdaterPlugin::stop_workers() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(workers_mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  // Joined outside the lock, so a command arriving meanwhile is refused at once instead of waiting
  // for the workers.
  for (auto& worker : workers) worker.thread.join();
}

}  // namespace tavlo::framework
