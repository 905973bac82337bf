#include "platform/linux/pulse_sound_player.hpp"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace tavlo::platform {

namespace {

constexpr const char* kStreamName = "Incoming call";
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
// A short server buffer and short writes keep what is queued, and so the tail after a stop, small.
constexpr std::uint32_t kBufferMilliseconds = 100;
constexpr std::uint32_t kWriteMilliseconds = 40;

struct SimpleFree {
  void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using StreamPtr = std::unique_ptr<pa_simple, SimpleFree>;

// The image is handed over as 16-bit words; this reads it back byte by byte.
class WordBytes {
 public:
  explicit WordBytes(std::span<const std::uint16_t> words) : words_(words) {}
  [[nodiscard]] std::size_t size() const { return words_.size() * 2; }
  [[nodiscard]] std::uint8_t at(std::size_t i) const {
    const std::uint16_t word = words_[i / 2];
    return static_cast<std::uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8);
  }
  [[nodiscard]] std::uint16_t u16(std::size_t i) const {
    return static_cast<std::uint16_t>(at(i) | (at(i + 1) << 8));
  }
  [[nodiscard]] std::uint32_t u32(std::size_t i) const {
    return static_cast<std::uint32_t>(u16(i)) | (static_cast<std::uint32_t>(u16(i + 2)) << 16);
  }
  [[nodiscard]] bool tag(std::size_t i, std::string_view expected) const {
    if (i + expected.size() > size()) return false;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (at(i + k) != static_cast<std::uint8_t>(expected[k])) return false;
    }
    return true;
  }

 private:
  std::span<const std::uint16_t> words_;
};

struct Pcm {
  std::uint32_t rate = 0;
  std::uint8_t channels = 0;
  std::span<const std::uint16_t> samples;
};

// 16-bit PCM only: the one kind of image the shell plays.
std::optional<Pcm> parse_wav(std::span<const std::uint16_t> wav) {
  const WordBytes bytes(wav);
  if (!bytes.tag(0, "RIFF") || !bytes.tag(8, "WAVE")) return std::nullopt;
  Pcm pcm;
  bool have_format = false;
  for (std::size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= bytes.size();) {
    const std::size_t size = bytes.u32(at + 4);
    const std::size_t body = at + kChunkHeaderBytes;
    if (size > bytes.size() - body) return std::nullopt;
    if (bytes.tag(at, "fmt ") && size >= 16) {
      if (bytes.u16(body) != kFormatPcm || bytes.u16(body + 14) != kBitsPerSample) {
        return std::nullopt;
      }
      const std::uint16_t channels = bytes.u16(body + 2);
      if (channels == 0 || channels > PA_CHANNELS_MAX) return std::nullopt;
      pcm.channels = static_cast<std::uint8_t>(channels);
      pcm.rate = bytes.u32(body + 4);
      have_format = true;
    } else if (bytes.tag(at, "data")) {
      if (!have_format || pcm.rate == 0) return std::nullopt;
      // Chunks start on even offsets, so the samples are whole words of the image.
      pcm.samples = wav.subspan(body / 2, size / 2);
      return pcm;
    }
    at = body + size + (size % 2);
  }
  return std::nullopt;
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
void play_until_stopped(StreamPtr stream, std::span<const std::uint16_t> samples,
                        std::size_t words_per_write, std::atomic<bool>& stopping,
                        std::atomic<bool>& done) {
  std::size_t at = 0;
  int error = 0;
  while (!stopping.load()) {
    const std::size_t count = std::min(words_per_write, samples.size() - at);
    // The words are native 16-bit values, which is what an S16NE stream takes.
    if (pa_simple_write(stream.get(), samples.data() + at, count * 2, &error) < 0) break;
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

bool PulseSoundPlayer::play_looping(std::span<const std::uint16_t> wav) {
  std::lock_guard lock(mutex_);
  retire_current_locked();
  const auto pcm = parse_wav(wav);
  if (!pcm || pcm->samples.empty()) return false;

  const pa_sample_spec spec{PA_SAMPLE_S16NE, pcm->rate, pcm->channels};
  const std::uint32_t bytes_per_ms = pcm->rate * pcm->channels * 2 / 1000;
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = bytes_per_ms * kBufferMilliseconds;
  buffer.prebuf = static_cast<std::uint32_t>(-1);
  buffer.minreq = static_cast<std::uint32_t>(-1);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  StreamPtr stream(pa_simple_new(nullptr, application_name_.c_str(), PA_STREAM_PLAYBACK, nullptr,
                                 kStreamName, &spec, nullptr, &buffer, &error));
  if (!stream) return false;

  const std::size_t words_per_write =
      std::max<std::size_t>(1, bytes_per_ms * kWriteMilliseconds / 2 / pcm->channels) *
      pcm->channels;
  auto playback = std::make_unique<Playback>();
  try {
    playback->thread =
        std::thread(play_until_stopped, std::move(stream), pcm->samples, words_per_write,
                    std::ref(playback->stopping), std::ref(playback->done));
  } catch (const std::system_error&) {
    return false;
  }
  current_ = std::move(playback);
  return true;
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
