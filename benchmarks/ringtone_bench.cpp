// The ringtone's costs: synthesising the image (once per process) and a start/stop pair (every
// incoming call). Run: build/tavlo_benchmarks --benchmark_filter=Ringtone

#include <benchmark/benchmark.h>

#include <memory>

#include "ringtone/ringtone.hpp"
#include "ringtone/ringtone_wav.hpp"

namespace {

using namespace tavlo::ringtone;

// Plays nothing, so only the switch's own work is measured.
class SilentPlayer final : public SoundPlayer {
 public:
  tavlo::Result<void> play_looping(const Pcm& sound) override {
    benchmark::DoNotOptimize(sound.samples.data());
    return {};
  }
  void stop() override {}
};

void BM_RingtoneBuildWav(benchmark::State& state) {
  for (auto _ : state) {
    auto words = build_ringtone_wav();
    benchmark::DoNotOptimize(words.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWavBytes));
}
BENCHMARK(BM_RingtoneBuildWav)->Unit(benchmark::kMillisecond);

void BM_RingtoneStartStopPair(benchmark::State& state) {
  // Auto-stops are not spawned: a thread per iteration would measure the scheduler instead.
  AutoStopHost host{[](std::chrono::milliseconds) {}, [](std::function<void()>) { return true; }};
  Ringtone ringtone(std::make_shared<SilentPlayer>(), host);
  (void)ringtone_wav();  // the image is built at the first start, outside the measured loop
  for (auto _ : state) {
    benchmark::DoNotOptimize(ringtone.set_incoming_ringtone(true).ok());
    benchmark::DoNotOptimize(ringtone.set_incoming_ringtone(false).ok());
  }
}
BENCHMARK(BM_RingtoneStartStopPair);

}  // namespace
