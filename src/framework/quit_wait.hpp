#pragma once

// The quit's hold for the pages: each page that listens for the quit is told, and the process
// ends once every told page answered that its unsaved work (a draft typed a moment ago) reached
// the shell, or once the wait ran out, whichever comes first. A page that never answers cannot
// keep the program alive.

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::framework {

// Sent to the pages that listen for it when the program is about to end; payload {}.
inline constexpr std::string_view kQuitRequestedEvent = "app-quit-requested";
// Emitted by a page (through the event service) once its pending writes reached the shell.
inline constexpr std::string_view kQuitReadyEvent = "app-quit-ready";
// Long enough for a page to hand over a draft, and for a call window to end its call at the
// service (its page gives that 1.8 s at most), short enough that a quit still feels immediate.
inline constexpr std::chrono::milliseconds kQuitFlushWait{2500};

class QuitWait {
 public:
  enum class Phase { Idle, Waiting, Released };

  // Starts the quit for the pages `listening`. True when the process may end now (no page to
  // wait for); false while it waits, and for a quit asked for again while it waits.
  [[nodiscard]] bool begin(const std::vector<std::string>& listening);
  // A page's answer (or its window gone). True exactly once: when the last awaited page answered.
  [[nodiscard]] bool answer(std::string_view label);
  // The wait ran out. True unless the quit was already released.
  [[nodiscard]] bool expire();

  [[nodiscard]] Phase phase() const { return phase_; }

 private:
  Phase phase_ = Phase::Idle;
  std::set<std::string, std::less<>> awaited_;
};

}  // namespace tavlo::framework
