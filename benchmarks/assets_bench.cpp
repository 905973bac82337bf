// The embedded web client's costs: one lookup by path, a lookup with decompression of the largest
// asset, and the scheme answering the page plus everything it names. The table's size is
// reported as counters. Run: build/tavlo_benchmarks --benchmark_filter=Asset

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/asset_protocol.hpp"
#include "framework/context.hpp"

namespace {

using tavlo::framework::AssetRecord;

// Built on the first call and kept for the process. Each benchmark reaches it before its timed
// loop, so assembling the context is not measured.
const tavlo::framework::Context& context() {
  static const auto built = tavlo::build_generated_context(tavlo::generated_asset_descriptor());
  return built;
}

// Ranks by uncompressed size, not by the Brotli bytes stored. The table must hold at least one
// record; of equal sizes the first wins, so 10, 40, 40 gives the second record.
const AssetRecord& largest_asset() {
  const auto records = context().assets.descriptor().records;
  const AssetRecord* largest = &records.front();
  for (const auto& record : records) {
    if (record.size > largest->size) largest = &record;
  }
  return *largest;
}

void report_table(benchmark::State& state) {
  double compressed = 0;
  double uncompressed = 0;
  for (const auto& record : context().assets.descriptor().records) {
    compressed += static_cast<double>(record.brotli.size());
    uncompressed += static_cast<double>(record.size);
  }
  state.counters["assets"] = static_cast<double>(context().assets.descriptor().records.size());
  // Fractions are kept: 1536 bytes show as 1.5.
  state.counters["compressed_KiB"] = compressed / 1024;
  state.counters["uncompressed_KiB"] = uncompressed / 1024;
}

void BM_AssetFindByPath(benchmark::State& state) {
  const auto& assets = context().assets;
  const auto records = assets.descriptor().records;
  std::size_t i = 0;
  for (auto _ : state) {
    // Takes the paths in turn and wraps, so with three records the lookups go 0, 1, 2, 0, and the
    // time averages over the table instead of favouring one position.
    benchmark::DoNotOptimize(assets.find(records[i++ % records.size()].path));
  }
  report_table(state);
}
BENCHMARK(BM_AssetFindByPath);

void BM_AssetGetLargest(benchmark::State& state) {
  const auto& record = largest_asset();
  for (auto _ : state) {
    auto bytes = context().assets.get(record.path);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(std::string(record.path));
  // Throughput counts the bytes that come out of decompression: 10 iterations over a 2048-byte
  // asset report 20480, whatever its compressed size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size));
}
BENCHMARK(BM_AssetGetLargest)->Unit(benchmark::kMicrosecond);

void BM_AssetServePageAndWhatItNames(benchmark::State& state) {
  const auto& ctx = context();
  const auto serve = [&](std::string_view path) {
    return tavlo::framework::serve_asset(ctx.assets, ctx.config.security_policy, path,
                                         tavlo::framework::kAppOrigin);
  };
  // Served once outside the timed loop, only to learn which assets the page mentions.
  const auto page = serve("/");
  const std::string page_text(page.body.begin(), page.body.end());
  std::vector<std::string_view> named{"/"};
  for (const auto& record : ctx.assets.descriptor().records) {
    // A plain substring search over the page's text, with no HTML parsing: a path counts wherever
    // it appears.
    if (page_text.find(record.path) != std::string::npos) named.push_back(record.path);
  }
  // One iteration serves the whole set, so the reported time is for all of it; divide by the
  // "answers" counter for the mean per request.
  for (auto _ : state) {
    for (const auto path : named) benchmark::DoNotOptimize(serve(path));
  }
  state.counters["answers"] = static_cast<double>(named.size());
}
BENCHMARK(BM_AssetServePageAndWhatItNames)->Unit(benchmark::kMillisecond);

}  // namespace
