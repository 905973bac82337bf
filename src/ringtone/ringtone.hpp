#pragma once

// The incoming-call ringtone switch. A start loops the synthesised image until the web client
// stops it, the call window goes away, or the auto-stop of that same ring fires 70 seconds later.
// Every start and stop moves the generation on, so a late auto-stop of an earlier ring is inert.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "ringtone/ringtone_wav.hpp"
#include "ringtone/sound_player.hpp"

namespace tavlo::ringtone {

inline constexpr std::chrono::seconds kAutoStopDelay{70};
inline constexpr std::string_view kPlayFailedText =
    "Windows could not play the incoming-call ringtone";
inline constexpr std::string_view kSpawnFailedText = "failed to spawn thread";

// Where the auto-stop waits: real threads and sleeps in the program, a fake clock in tests.
struct AutoStopHost {
  std::function<void(std::chrono::milliseconds)> sleep_for;
  // Runs `task` on a new detached thread; false when the system gives no thread.
  std::function<bool(std::function<void()>)> spawn_detached;

  [[nodiscard]] static AutoStopHost system();
};

// The WAV image a start plays: the process's synthesised one in the program.
using RingtoneImage = std::function<std::span<const std::uint16_t>()>;

class Ringtone {
 public:
  explicit Ringtone(std::shared_ptr<SoundPlayer> player, AutoStopHost host = AutoStopHost::system(),
                    RingtoneImage image = RingtoneImage(&ringtone_wav));

  // true: start the ring (a start while it rings changes nothing); fails with kPlayFailedText
  // when the image cannot be read or the player refuses. false: stop it; never fails. Ends the
  // process with kSpawnFailedText (exit code 101) when no auto-stop thread can be started.
  [[nodiscard]] Result<void> set_incoming_ringtone(bool playing);

  // Why the last start failed, for diagnostics: the parser's or the player's own failure text
  // (kUnparsableImageText, kNoSoundServerText, ...). Empty once a start succeeds.
  [[nodiscard]] std::string last_start_failure() const;

  // The body of an auto-stop thread: waits kAutoStopDelay, then stops the ring only if it is
  // still the ring of `generation`.
  void ringtone_auto_stop(std::uint64_t generation);

  [[nodiscard]] bool playing() const;
  [[nodiscard]] std::uint64_t generation() const;

 private:
  struct State;
  // Shared with the auto-stop threads, which may outlive this object.
  std::shared_ptr<State> state_;
};

}  // namespace tavlo::ringtone
