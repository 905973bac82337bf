#include "lib/credential_store.hpp"

#include <sodium.h>

#include <utility>

namespace tavlo {

void SecretBytes::wipe() {
  // The whole capacity: bytes past size() may still hold an earlier secret. Growing within the
  // capacity never reallocates.
  bytes_.resize(bytes_.capacity());
  if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

void Cancellation::cancel() {
  // The interrupt runs under the lock, so set_interrupt() cannot return (and the back-end free
  // what the interrupt touches) while it runs.
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  if (interrupt_) interrupt_();
}

bool Cancellation::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void Cancellation::set_interrupt(std::function<void()> interrupt) {
  std::lock_guard lock(mutex_);
  interrupt_ = std::move(interrupt);
  if (cancelled_ && interrupt_) interrupt_();
}

}  // namespace tavlo
