#include "platform/linux/pulse_sound_player.hpp"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace tavlo::platform {

namespace {

constexpr const char* kStreamName = "Incoming call";
constexpr std::string_view kNoThreadText = "no thread to play on";
// A short server buffer and short writes keep what is queued, and so the tail after a stop, small.
constexpr pa_usec_t kBufferMicroseconds = 100'000;
constexpr pa_usec_t kWriteMicroseconds = 40'000;

struct SimpleFree {
  void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using StreamPtr = std::unique_ptr<pa_simple, SimpleFree>;

Failure unplayable(std::string_view why) {
  return fail(std::string(ringtone::kUnplayableSoundText) + ": " + std::string(why));
}

// The stream's format, checked before any server is asked, so a bad format reads as such even
// where no server runs.
Result<pa_sample_spec> sample_spec_of(const ringtone::Pcm& sound) {
  if (sound.channels == 0 || sound.channels > PA_CHANNELS_MAX) {
    return unplayable(std::to_string(sound.channels) + " channels");
  }
  const pa_sample_spec spec{PA_SAMPLE_S16NE, sound.rate, static_cast<std::uint8_t>(sound.channels)};
  if (!pa_sample_spec_valid(&spec)) return unplayable(std::to_string(sound.rate) + " Hz");
  if (sound.samples.empty() || sound.samples.size() % sound.channels != 0) {
    return unplayable("no whole frames to play");
  }
  return spec;
}

// The server may still refuse what the client library let through; everything else means no
// server to play on (none running, refused, gone, timed out).
Failure stream_failure(int error) {
  if (error == PA_ERR_INVALID || error == PA_ERR_NOTSUPPORTED)
    return unplayable(pa_strerror(error));
  return fail(std::string(ringtone::kNoSoundServerText) + ": " + pa_strerror(error));
}

}  // namespace

struct PulseSoundPlayer::Playback {
  std::atomic<bool> stopping{false};
  std::atomic<bool> done{false};
  std::thread thread;
};

namespace {

// Loops the samples until asked to stop or the server goes away. A write blocks until the server
// takes the data, which is short in steady state but can be long while a sink resumes, so stop()
// never waits for it: the thread checks its flag after every write.
void play_until_stopped(StreamPtr stream, std::span<const std::int16_t> samples,
                        std::size_t samples_per_write, std::atomic<bool>& stopping,
                        std::atomic<bool>& done) {
  std::size_t at = 0;
  int error = 0;
  while (!stopping.load()) {
    const std::size_t count = std::min(samples_per_write, samples.size() - at);
    if (pa_simple_write(stream.get(), samples.data() + at, count * sizeof(std::int16_t), &error) <
        0) {
      break;
    }
    at = (at + count) % samples.size();
  }
  // Drops what is queued, so the sound ends now rather than after the server's buffer.
  pa_simple_flush(stream.get(), &error);
  stream.reset();
  done.store(true);
}

}  // namespace

PulseSoundPlayer::PulseSoundPlayer(std::string application_name)
    : application_name_(std::move(application_name)) {}

PulseSoundPlayer::~PulseSoundPlayer() {
  std::lock_guard lock(mutex_);
  retire_current_locked();
  for (auto& playback : retired_) playback->thread.join();
}

Result<void> PulseSoundPlayer::play_looping(const ringtone::Pcm& sound) {
  std::lock_guard lock(mutex_);
  retire_current_locked();
  const pa_sample_spec spec = TRY(sample_spec_of(sound));

  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &spec));
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  StreamPtr stream(pa_simple_new(nullptr, application_name_.c_str(), PA_STREAM_PLAYBACK, nullptr,
                                 kStreamName, &spec, nullptr, &buffer, &error));
  if (!stream) return stream_failure(error);

  const std::size_t frames_per_write =
      std::max<std::size_t>(1, pa_usec_to_bytes(kWriteMicroseconds, &spec) / pa_frame_size(&spec));
  auto playback = std::make_unique<Playback>();
  try {
    playback->thread = std::thread(play_until_stopped, std::move(stream), sound.samples,
                                   frames_per_write * sound.channels, std::ref(playback->stopping),
                                   std::ref(playback->done));
  } catch (const std::system_error&) {
    return fail(std::string(kNoThreadText));
  }
  current_ = std::move(playback);
  return {};
}

void PulseSoundPlayer::stop() {
  std::lock_guard lock(mutex_);
  retire_current_locked();
}

void PulseSoundPlayer::retire_current_locked() {
  if (current_) {
    current_->stopping.store(true);
    retired_.push_back(std::move(current_));
  }
  reap_locked();
}

void PulseSoundPlayer::reap_locked() {
  std::erase_if(retired_, [](const std::unique_ptr<Playback>& playback) {
    if (!playback->done.load()) return false;
    playback->thread.join();
    return true;
  });
}

}  // namespace tavlo::platform
