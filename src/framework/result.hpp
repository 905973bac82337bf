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

[[nodiscard]] inline Failure fail(std::string text) {
  return Failure{std::move(text)};
}

// A value of T or an error of E. With the default E the error is a failure text; a port whose
// callers must tell errors apart (the credential store) gives its own error type.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  // Implicit by design: a function returns its value or its error as they are.
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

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

  // The failure text, or the error itself for another error type.
  [[nodiscard]] const auto& error() const {
    assert(!ok());
    if constexpr (std::is_same_v<E, Failure>) {
      return std::get<1>(state_).text;
    } else {
      return std::get<1>(state_);
    }
  }
  [[nodiscard]] E failure() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), ok_(false) {}  // NOLINT

  [[nodiscard]] bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  [[nodiscard]] const auto& error() const {
    assert(!ok_);
    if constexpr (std::is_same_v<E, Failure>) {
      return error_.text;
    } else {
      return error_;
    }
  }
  [[nodiscard]] E failure() const {
    assert(!ok_);
    return error_;
  }

 private:
  E error_{};
  bool ok_ = true;
};

}  // namespace tavlo

// Propagates a failure to the caller; yields the value otherwise (GNU statement expression,
// supported by both GCC and Clang).
#define TRY(expr)                         \
  ({                                      \
    auto tavlo_try_result_ = (expr);      \
    if (!tavlo_try_result_.ok()) {        \
      return tavlo_try_result_.failure(); \
    }                                     \
    std::move(tavlo_try_result_).value(); \
  })

#define TRY_VOID(expr)                    \
  do {                                    \
    auto tavlo_try_result_ = (expr);      \
    if (!tavlo_try_result_.ok()) {        \
      return tavlo_try_result_.failure(); \
    }                                     \
  } while (false)
