/*
 * Forwards fetch calls to a transport that the factory builds on first need. One mutex guards the
 * pointer and the stop flag, while the forwarded calls run outside it.
 */
#include "framework/lazy_fetch_transport.hpp"

#include <string>
#include <utility>

namespace tavlo::framework {

LazyFetchTransport::LazyFetchTransport(Factory factory) : factory_(std::move(factory)) {}

Result<std::shared_ptr<FetchTransport>> LazyFetchTransport::transport() {
  std::lock_guard lock(mutex_);
  if (stopped_) return fail(std::string(kLazyTransportStopped));
  // Runs under the lock, so simultaneous first uses build one transport; the factory must not call
  // back into this object.
  if (!transport_) transport_ = TRY(factory_());
  return transport_;
}

Result<std::shared_ptr<FetchExchange>> LazyFetchTransport::start(FetchExchangeRequest request) {
  auto made = TRY(transport());
  return made->start(std::move(request));
}

Result<std::string> LazyFetchTransport::export_cookies() {
  {
    // A jar never made holds no cookies.
    std::lock_guard lock(mutex_);
    if (!transport_) return std::string();
  }
  auto made = TRY(transport());
  return made->export_cookies();
}

Result<void> LazyFetchTransport::import_cookies(std::string_view jar) {
  auto made = TRY(transport());
  return made->import_cookies(jar);
}

void LazyFetchTransport::shutdown() {
  std::shared_ptr<FetchTransport> made;
  {
    std::lock_guard lock(mutex_);
    // Set in the same locked step as the copy below, so no transport can appear later that this
    // shutdown missed.
    stopped_ = true;
    made = transport_;
  }
  // Outside the lock: the transport waits for its transfers, whose callbacks may call back here.
  if (made) made->shutdown();
}

bool LazyFetchTransport::made() {
  std::lock_guard lock(mutex_);
  return transport_ != nullptr;
}

}  // namespace tavlo::framework
