// The PulseAudio player on a real sound server. The integration sandbox runs one with a null sink
// (tools/sound-server.sh), so the ringtone is played for real and recorded back from a sink's
// monitor. Where no server runs the start must fail and say that no server is the reason.

#include "platform/linux/pulse_sound_player.hpp"

#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ringtone/ringtone.hpp"
#include "ringtone/ringtone_wav.hpp"
#include "support/manual_auto_stop.hpp"
#include "support/process.hpp"

namespace tavlo::platform {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::shell_output;

// Set by the sandbox when it started a server: then a missing server is a fault, not a skip.
constexpr const char* kServerStartedVariable = "TAVLO_TEST_SOUND_SERVER";

// Louder than this counts as sound (about -54 dBFS); the null sink's silence is exact zeros.
constexpr int kSoundThreshold = 64;
// The ringtone opens with 0.12 s of silence and has none between its notes, so a start of
// sound after this much quiet is where a phrase (or its first note) begins.
constexpr std::size_t kQuietBeforeOnset = ringtone::kSampleRate / 10;
// How far around each such start to look for the best alignment (20 ms).
constexpr std::size_t kAlignmentSlack = ringtone::kSampleRate / 50;
constexpr double kMinCorrelation = 0.95;
// The phrase loops every 4 s; this much recording holds several whole first seconds even when
// a loaded machine lets the stream run dry now and then.
constexpr std::size_t kMaxRecordedSamples = ringtone::kSampleRate * 20;
constexpr std::size_t kSamplesPerRead = ringtone::kSampleRate / 10;

struct SimpleFree {
  void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using StreamPtr = std::unique_ptr<pa_simple, SimpleFree>;

std::span<const std::int16_t> ringtone_samples() {
  auto pcm = ringtone::parse_wav(ringtone::ringtone_wav());
  EXPECT_TRUE(pcm.ok());
  return pcm.ok() ? pcm->samples : std::span<const std::int16_t>{};
}

struct Match {
  // Where in the recording the wanted samples begin; below 0 when the recording starts after
  // the first of them, in the quiet before the sound.
  std::ptrdiff_t offset = 0;
  double correlation = 0;  // 1 for an exact (or exactly scaled) copy
  int largest_difference = 0;
};

// Looks for `wanted`, which opens with quiet and then sound, in a recording that grows as it is
// fed. Each start of sound after a quiet stretch is one candidate; around it every alignment
// within the slack is scored by normalised correlation, so latency, a scaled volume and a small
// drift all still match while another sound does not.
//
// The recording is taken to follow silence: a monitor may hand over a ring whose start came
// before its first samples (the server rewinds the sink for a new stream), and what is missing
// then is the ring's own quiet opening.
class Finder {
 public:
  explicit Finder(std::span<const std::int16_t> wanted) : wanted_(wanted) {
    const auto loud = std::find_if(wanted.begin(), wanted.end(),
                                   [](std::int16_t s) { return std::abs(s) > kSoundThreshold; });
    wanted_onset_ = static_cast<std::size_t>(loud - wanted.begin());
    for (std::int16_t s : wanted) wanted_energy_ += static_cast<double>(s) * s;
    lead_in_ = wanted_onset_ + kAlignmentSlack;
    recorded_.assign(lead_in_, 0);
  }

  std::optional<Match> add(std::span<const std::int16_t> samples) {
    recorded_.insert(recorded_.end(), samples.begin(), samples.end());
    for (; scanned_ < recorded_.size(); ++scanned_) {
      if (std::abs(recorded_[scanned_]) <= kSoundThreshold) {
        ++quiet_run_;
        continue;
      }
      if (quiet_run_ >= kQuietBeforeOnset) {
        onsets_.push_back(scanned_);
      }
      quiet_run_ = 0;
    }
    // An onset is scored once the recording reaches past its latest alignment.
    while (!onsets_.empty() &&
           onsets_.front() - wanted_onset_ + kAlignmentSlack + wanted_.size() <= recorded_.size()) {
      const std::size_t onset = onsets_.front();
      onsets_.erase(onsets_.begin());
      const Match match = best_alignment_near(onset);
      if (match.correlation >= kMinCorrelation) return match;
      best_seen_ = std::max(best_seen_, match.correlation);
    }
    return std::nullopt;
  }

  [[nodiscard]] std::size_t recorded() const { return recorded_.size() - lead_in_; }
  [[nodiscard]] double best_seen() const { return best_seen_; }
  [[nodiscard]] bool heard_anything() const {
    return std::any_of(recorded_.begin(), recorded_.end(),
                       [](std::int16_t s) { return std::abs(s) > kSoundThreshold; });
  }

 private:
  Match best_alignment_near(std::size_t onset) const {
    // The lead-in keeps every alignment inside the recording.
    std::size_t best_at = 0;
    double best_correlation = 0;
    const std::size_t centre = onset - wanted_onset_;
    for (std::size_t offset = centre - kAlignmentSlack; offset <= centre + kAlignmentSlack;
         ++offset) {
      double cross = 0;
      double energy = 0;
      for (std::size_t k = 0; k < wanted_.size(); ++k) {
        const double r = recorded_[offset + k];
        cross += r * wanted_[k];
        energy += r * r;
      }
      if (energy == 0) continue;
      const double correlation = cross / std::sqrt(energy * wanted_energy_);
      if (correlation > best_correlation) {
        best_at = offset;
        best_correlation = correlation;
      }
    }
    Match best{
        .offset = static_cast<std::ptrdiff_t>(best_at) - static_cast<std::ptrdiff_t>(lead_in_),
        .correlation = best_correlation};
    for (std::size_t k = 0; k < wanted_.size(); ++k) {
      best.largest_difference =
          std::max(best.largest_difference, std::abs(recorded_[best_at + k] - int{wanted_[k]}));
    }
    return best;
  }

  std::span<const std::int16_t> wanted_;
  std::size_t wanted_onset_ = 0;
  double wanted_energy_ = 0;
  std::size_t lead_in_ = 0;  // zeros in front of what was recorded
  std::vector<std::int16_t> recorded_;
  std::size_t scanned_ = 0;
  std::size_t quiet_run_ = 0;
  std::vector<std::size_t> onsets_;
  double best_seen_ = 0;
};

// A ring that started with the recording or just before it (latency 0 and below) pins a fault:
// its first note came too early to count as a start of sound, so the test waited four seconds
// for the next phrase.
TEST(RingtoneFinder, FindsTheFirstSecondAtAnyLatencyAndVolume) {
  struct Case {
    std::ptrdiff_t latency;
    int divisor;
  };
  const auto phrase = ringtone_samples();
  for (const Case c : {Case{-720, 1}, Case{0, 1}, Case{6, 1}, Case{3'517, 2}, Case{40'000, 5}}) {
    std::vector<std::int16_t> recording(std::max<std::ptrdiff_t>(c.latency, 0), 0);
    for (std::int16_t s : phrase.subspan(std::max<std::ptrdiff_t>(-c.latency, 0))) {
      recording.push_back(static_cast<std::int16_t>(s / c.divisor));
    }
    Finder finder(phrase.first(ringtone::kSampleRate));
    std::optional<Match> match;
    for (std::size_t at = 0; at < recording.size() && !match; at += kSamplesPerRead) {
      match = finder.add(
          std::span(recording).subspan(at, std::min(kSamplesPerRead, recording.size() - at)));
    }
    ASSERT_TRUE(match) << "latency " << c.latency;
    EXPECT_EQ(match->offset, c.latency);
    EXPECT_GT(match->correlation, 0.999) << "latency " << c.latency;
  }
}

TEST(RingtoneFinder, DoesNotTakeAnotherToneForTheRingtone) {
  const auto first_second = ringtone_samples().first(ringtone::kSampleRate);
  std::vector<std::int16_t> recording(ringtone::kSampleRate / 2, 0);
  for (std::size_t j = 0; j < 3 * ringtone::kSampleRate; ++j) {
    recording.push_back(
        static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 660.0 *
                                                  static_cast<double>(j) / ringtone::kSampleRate)));
  }
  recording.resize(recording.size() + ringtone::kSampleRate, 0);
  Finder finder(first_second);
  EXPECT_FALSE(finder.add(recording));
}

// A null sink of the test's own, at the ringtone's format so the server passes the samples
// through unchanged, made the default for this process's new streams.
class PulseSoundPlayerOnAServer : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = "tavlo_ring_test_" + std::to_string(::getpid());
    module_ = shell_output("pactl load-module module-null-sink sink_name=" + sink_ + " rate=" +
                           std::to_string(ringtone::kSampleRate) + " channels=1 format=s16le 2>&1");
    const bool loaded = !module_.empty() && std::all_of(module_.begin(), module_.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (!loaded) {
      const std::string why = "no sound server to load a null sink on: " + module_;
      module_.clear();
      if (std::getenv(kServerStartedVariable) != nullptr) FAIL() << why;
      GTEST_SKIP() << why;
    }
    sink_index_ =
        shell_output("pactl list short sinks | awk '$2 == \"" + sink_ + "\" { print $1 }'");
    ::setenv("PULSE_SINK", sink_.c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("PULSE_SINK");
    if (!module_.empty()) (void)shell_output("pactl unload-module " + module_);
  }

  [[nodiscard]] StreamPtr record_monitor() const {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, ringtone::kSampleRate, 1};
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(kSamplesPerRead * sizeof(std::int16_t));
    int error = 0;
    StreamPtr stream(pa_simple_new(nullptr, "Tavlo test", PA_STREAM_RECORD,
                                   (sink_ + ".monitor").c_str(), "Ringtone check", &spec, nullptr,
                                   &buffer, &error));
    EXPECT_TRUE(stream) << pa_strerror(error);
    return stream;
  }

  // Whether any stream still plays into the test's sink.
  [[nodiscard]] bool sink_has_streams() const {
    const std::string inputs =
        shell_output("pactl list short sink-inputs | awk '$2 == \"" + sink_index_ + "\"' | wc -l");
    return inputs != "0";
  }

  std::string sink_;
  std::string module_;
  std::string sink_index_;
};

TEST_F(PulseSoundPlayerOnAServer, TheRecordedSinkCarriesTheRingtonesFirstSecond) {
  auto recording = record_monitor();
  ASSERT_TRUE(recording);
  testing::ManualAutoStop auto_stop;
  ringtone::Ringtone ringtone(std::make_shared<PulseSoundPlayer>("Tavlo test"), auto_stop.host());
  auto started = ringtone.set_incoming_ringtone(true);
  ASSERT_TRUE(started.ok()) << ringtone.last_start_failure();

  Finder finder(ringtone_samples().first(ringtone::kSampleRate));
  std::optional<Match> match;
  std::array<std::int16_t, kSamplesPerRead> chunk{};
  int error = 0;
  while (!match && finder.recorded() < kMaxRecordedSamples) {
    ASSERT_EQ(pa_simple_read(recording.get(), chunk.data(), sizeof(chunk), &error), 0)
        << pa_strerror(error);
    match = finder.add(chunk);
  }
  (void)ringtone.set_incoming_ringtone(false);

  ASSERT_TRUE(match) << "heard " << (finder.heard_anything() ? "sound" : "only silence")
                     << "; best correlation " << finder.best_seen();
  RecordProperty("offset_samples", static_cast<int>(match->offset));
  RecordProperty("recorded_samples", static_cast<int>(finder.recorded()));
  RecordProperty("largest_sample_difference", match->largest_difference);
  EXPECT_GE(match->correlation, kMinCorrelation);
}

TEST_F(PulseSoundPlayerOnAServer, StopTakesTheStreamOffTheSinkAndASecondRingPlaysAgain) {
  PulseSoundPlayer player("Tavlo test");
  const auto phrase = ringtone_samples();
  const ringtone::Pcm sound{.rate = ringtone::kSampleRate, .channels = 1, .samples = phrase};
  for (int ring = 0; ring < 2; ++ring) {
    auto started = player.play_looping(sound);
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_TRUE(eventually([&] { return sink_has_streams(); }, 30s)) << "ring " << ring;
    player.stop();
    EXPECT_TRUE(eventually([&] { return !sink_has_streams(); }, 30s)) << "ring " << ring;
  }
}

TEST(PulseSoundPlayerDeathTest, NoSoundServerFailsTheStartAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("PULSE_SERVER", "unix:/nonexistent/tavlo-test-pulse", 1);
        ringtone::Ringtone ringtone(std::make_shared<PulseSoundPlayer>("Tavlo test"));
        auto started = ringtone.set_incoming_ringtone(true);
        std::fprintf(stderr, "%s|%s\n", started.ok() ? "started" : started.error().c_str(),
                     ringtone.last_start_failure().c_str());
        std::_Exit(!started.ok() && !ringtone.playing() && ringtone.generation() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^Windows could not play the incoming-call ringtone\\|no sound server: ");
}

TEST(PulseSoundPlayer, RefusesAFormatItCannotPlayBeforeAskingAnyServer) {
  const std::array<std::int16_t, 3> three{1, 2, 3};
  struct Case {
    const char* name;
    ringtone::Pcm sound;
  };
  const Case cases[] = {
      {"no channels", {.rate = 8000, .channels = 0, .samples = three}},
      {"more channels than the server mixes", {.rate = 8000, .channels = 33, .samples = three}},
      {"no rate", {.rate = 0, .channels = 1, .samples = three}},
      {"a rate beyond the server's", {.rate = 10'000'000, .channels = 1, .samples = three}},
      {"no samples", {.rate = 8000, .channels = 1, .samples = {}}},
      {"part of a frame", {.rate = 8000, .channels = 2, .samples = three}},
  };
  PulseSoundPlayer player("Tavlo test");
  for (const Case& c : cases) {
    auto started = player.play_looping(c.sound);
    ASSERT_FALSE(started.ok()) << c.name;
    EXPECT_TRUE(started.error().starts_with(ringtone::kUnplayableSoundText))
        << c.name << ": " << started.error();
  }
}

TEST(PulseSoundPlayer, StopWithoutAStartIsHarmless) {
  PulseSoundPlayer player("Tavlo test");
  player.stop();
  player.stop();
}

}  // namespace
}  // namespace tavlo::platform
