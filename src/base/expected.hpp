#pragma once
// The one result type: a value, or the reason there is none as a short text for the user.
// Every fallible read, check and write returns one; Expected<void> is "done, or why not".
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace base {

// Why something could not be done, in words a user can act on.
struct Error {
  std::string reason;
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}
  Expected(Error error) : state_(std::move(error)) {}
  static Expected failure(std::string reason) { return Error{std::move(reason)}; }

  bool ok() const { return std::holds_alternative<T>(state_); }
  // Only for a result known to be ok: asking a failure for its value is our own mistake.
  T& value() {
    assert(ok());
    return std::get<T>(state_);
  }
  const T& value() const {
    assert(ok());
    return std::get<T>(state_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const {
    assert(!ok());
    return std::get<Error>(state_).reason;
  }
  // The failure on its own, to pass on as the result of another type.
  Error failed() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error.reason)), failed_(true) {}
  static Expected failure(std::string reason) { return Error{std::move(reason)}; }

  bool ok() const { return !failed_; }
  const std::string& error() const {
    assert(failed_);
    return error_;
  }
  Error failed() const { return Error{error_}; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace base
