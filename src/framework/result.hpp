#pragma once

// Errors are values: a Result holds either a value or the failure text that the page (or the
// fatal report) eventually shows. Only the framework edge turns a failure into a reply.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavlo {

struct Failure {
  std::string text;
};

[[nodiscard]] inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  [[nodiscard]] const std::string& error() const {
    assert(!ok());
    return std::get<1>(state_).text;
  }
  [[nodiscard]] Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT

  [[nodiscard]] bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  [[nodiscard]] const std::string& error() const {
    assert(!ok_);
    return failure_.text;
  }
  [[nodiscard]] Failure failure() const { return failure_; }

 private:
  Failure failure_{};
  bool ok_ = true;
};

}  // namespace tavlo

// Propagates a failure to the caller; yields the value otherwise (GNU statement expression,
// supported by both GCC and Clang).
#define TRY(expr)                                         \
  ({                                                      \
    auto tavlo_try_result_ = (expr);                      \
    if (!tavlo_try_result_.ok()) {                        \
      return ::tavlo::Failure{tavlo_try_result_.error()}; \
    }                                                     \
    std::move(tavlo_try_result_).value();                 \
  })

#define TRY_VOID(expr)                                    \
  do {                                                    \
    auto tavlo_try_result_ = (expr);                      \
    if (!tavlo_try_result_.ok()) {                        \
      return ::tavlo::Failure{tavlo_try_result_.error()}; \
    }                                                     \
  } while (false)
