// The fetch transport made on first use: nothing is set up before a fetch, it is made once, a
// failed making is reported and tried again, and a shutdown stops it for good.

#include "framework/lazy_fetch_transport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace tavlo {
namespace {

using framework::FetchExchange;
using framework::FetchExchangeRequest;
using framework::FetchTransport;
using framework::LazyFetchTransport;

// Records what gets past the lazy wrapper: calls are counted and the cookie text is kept in
// memory, so a test can tell a call that was passed on from one the wrapper answered itself.
class CountingTransport final : public FetchTransport {
 public:
  Result<std::shared_ptr<FetchExchange>> start(FetchExchangeRequest /*request*/) override {
    // Counted before failing, so tests may discard the reply and still read how many starts
    // arrived.
    ++starts;
    return fail("no network here");
  }
  Result<std::string> export_cookies() override { return jar; }
  Result<void> import_cookies(std::string_view text) override {
    jar = std::string(text);
    return {};
  }
  void shutdown() override { ++shutdowns; }

  int starts = 0;
  int shutdowns = 0;
  std::string jar;
};

// Supplies the factory and counts its calls. The lambda captures a plain `this`, so a Maker has to
// outlive the wrapper; each test declares it first and therefore destroys it last.
struct Maker {
  int attempts = 0;
  int failures_left = 0;
  // Exists before the factory runs, so a test can read its counters at any time; `attempts`, not
  // this pointer, tells whether the factory was asked.
  std::shared_ptr<CountingTransport> made = std::make_shared<CountingTransport>();

  LazyFetchTransport::Factory factory() {
    return [this]() -> Result<std::shared_ptr<FetchTransport>> {
      ++attempts;
      // With `failures_left` at 1, the first call fails and leaves 0, and the second hands out
      // `made`; `attempts` is then 2.
      if (failures_left > 0) {
        --failures_left;
        return fail("cannot set up");
      }
      return std::shared_ptr<FetchTransport>(made);
    };
  }
};

TEST(LazyFetchTransport, MakesNothingUntilUsedAndThenOnlyOnce) {
  Maker maker;
  LazyFetchTransport lazy(maker.factory());
  EXPECT_FALSE(lazy.made());
  EXPECT_EQ(maker.attempts, 0);

  (void)lazy.start({});
  (void)lazy.start({});
  EXPECT_TRUE(lazy.made());
  // Both starts failed inside the transport, yet the factory ran once: a failed fetch is not a
  // failed making.
  EXPECT_EQ(maker.attempts, 1);
  EXPECT_EQ(maker.made->starts, 2);
}

TEST(LazyFetchTransport, AnUnusedJarExportsEmptyWithoutMakingTheTransport) {
  Maker maker;
  LazyFetchTransport lazy(maker.factory());
  auto jar = lazy.export_cookies();
  ASSERT_TRUE(jar.ok());
  EXPECT_EQ(*jar, "");
  EXPECT_EQ(maker.attempts, 0);
}

TEST(LazyFetchTransport, ImportedCookiesReachTheTransportAndComeBack) {
  Maker maker;
  LazyFetchTransport lazy(maker.factory());
  ASSERT_TRUE(lazy.import_cookies("cookie line").ok());
  auto jar = lazy.export_cookies();
  ASSERT_TRUE(jar.ok());
  EXPECT_EQ(*jar, "cookie line");
}

TEST(LazyFetchTransport, AFailedMakingIsReportedAndTriedAgain) {
  Maker maker;
  maker.failures_left = 1;
  LazyFetchTransport lazy(maker.factory());
  auto first = lazy.start({});
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "cannot set up");
  (void)lazy.start({});
  EXPECT_EQ(maker.attempts, 2);
  EXPECT_EQ(maker.made->starts, 1);
}

TEST(LazyFetchTransport, AShutdownBeforeAnyUseMakesNothingAfterwards) {
  Maker maker;
  LazyFetchTransport lazy(maker.factory());
  lazy.shutdown();
  auto started = lazy.start({});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), framework::kLazyTransportStopped);
  EXPECT_FALSE(lazy.import_cookies("cookie line").ok());
  // Zero attempts shows that the refusals came from the wrapper, before the factory was asked.
  EXPECT_EQ(maker.attempts, 0);
}

TEST(LazyFetchTransport, AShutdownReachesAMadeTransport) {
  Maker maker;
  LazyFetchTransport lazy(maker.factory());
  (void)lazy.start({});
  lazy.shutdown();
  EXPECT_EQ(maker.made->shutdowns, 1);
  EXPECT_FALSE(lazy.start({}).ok());
  // Still 1: the start after the shutdown never reached the transport already made.
  EXPECT_EQ(maker.made->starts, 1);
}

}  // namespace
}  // namespace tavlo
