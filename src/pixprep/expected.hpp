#pragma once
// The small result type of pixprep's readers and converters.
#include <string>
#include <utility>
#include <variant>

namespace pixprep {

// Either a value or the reason there is none, a short text for the user.
template <typename T>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  static Expected failure(std::string reason) { return Expected(Failure{std::move(reason)}); }

  bool ok() const { return std::holds_alternative<T>(value_); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  const std::string& error() const { return std::get<Failure>(value_).reason; }

 private:
  struct Failure {
    std::string reason;
  };
  explicit Expected(Failure failure) : value_(std::move(failure)) {}
  std::variant<T, Failure> value_;
};

}  // namespace pixprep
