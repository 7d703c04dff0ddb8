// A command's outcome: a value, or exactly one plain error string for the page.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarnvale {

struct Failure {
  std::string message;
};

// Commands without a result succeed with Done (encoded as JSON null).
using Done = std::monostate;

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Failure f) : v_(std::move(f)) {}    // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Failure> v_;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

}  // namespace tarnvale
