/*
 * Keeps the ring's flag, generation counter and player in one State, held jointly by the Ringtone
 * and its auto-stop threads. A start sets the flag, parses the image, starts the loop and gives a
 * new generation number to a detached thread. That thread sleeps, then stops the ring only if its
 * number is still current.
 */
#include "ringtone/ringtone.hpp"

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/fatal.hpp"
#include "ringtone/ringtone_wav.hpp"

namespace tavlo::ringtone {

struct Ringtone::State {
  State(std::shared_ptr<SoundPlayer> p, AutoStopHost h, RingtoneImage i)
      : player(std::move(p)), host(std::move(h)), image(std::move(i)) {}

  std::shared_ptr<SoundPlayer> player;
  AutoStopHost host;
  RingtoneImage image;
  // Atomic because playing() reads it without `transitions`; such a reader can see true before the
  // player has started.
  std::atomic<bool> playing{false};
  std::atomic<std::uint64_t> generation{0};
  // Makes an auto-stop's "still the same ring?" check and its stop one step: without it a start
  // on the main thread could slip in between and be stopped (or swallowed) by a stale auto-stop.
  mutable std::mutex transitions;
  std::string last_start_failure;  // guarded by `transitions`

  // Callers hold `transitions`.
  Result<void> start_locked() {
    const Pcm sound = TRY(parse_wav(image()));
    return player->play_looping(sound);
  }

  // Callers hold `transitions`.
  void stop_locked() {
    // Moves on even when nothing rings, which leaves a waiting auto-stop stale: after ring 1 a
    // stop sets 2, and the thread carrying 1 does nothing.
    generation.fetch_add(1);
    playing.store(false);
    player->stop();
  }

  void auto_stop(std::uint64_t ring) {
    // Sleeps before taking the lock; holding it here would block starts and stops for the whole
    // delay.
    host.sleep_for(kAutoStopDelay);
    std::lock_guard lock(transitions);
    if (generation.load() == ring) stop_locked();
  }
};

namespace {

[[noreturn]] void die_without_thread() {
  framework::fatal(kSpawnFailedText);
}

}  // namespace

AutoStopHost AutoStopHost::system() {
  return AutoStopHost{
      .sleep_for = [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); },
      .spawn_detached =
          [](std::function<void()> task) {
            try {
              std::thread(std::move(task)).detach();
              return true;
            } catch (const std::system_error&) {
              return false;
            }
          },
  };
}

Ringtone::Ringtone(std::shared_ptr<SoundPlayer> player, AutoStopHost host, RingtoneImage image)
    : state_(std::make_shared<State>(std::move(player), std::move(host), std::move(image))) {}

Result<void> Ringtone::set_incoming_ringtone(bool playing) {
  State& state = *state_;
  std::lock_guard lock(state.transitions);
  if (!playing) {
    state.stop_locked();
    return {};
  }
  // A repeated start leaves the generation alone, so the auto-stop still counts from the first
  // start.
  if (state.playing.exchange(true)) return {};
  if (auto started = state.start_locked(); !started.ok()) {
    // Without this reset the next start would pass for a repeat and never reach the player.
    state.playing.store(false);
    state.last_start_failure = started.error();
    return fail(std::string(kPlayFailedText));
  }
  state.last_start_failure.clear();
  const std::uint64_t generation = state.generation.fetch_add(1) + 1;
  if (!state.host.spawn_detached(
          [shared = state_, generation] { shared->auto_stop(generation); })) {
    die_without_thread();
  }
  return {};
}

void Ringtone::ringtone_auto_stop(std::uint64_t generation) {
  state_->auto_stop(generation);
}

std::string Ringtone::last_start_failure() const {
  std::lock_guard lock(state_->transitions);
  return state_->last_start_failure;
}

bool Ringtone::playing() const {
  return state_->playing.load();
}

std::uint64_t Ringtone::generation() const {
  return state_->generation.load();
}

}  // namespace tavlo::ringtone
