#pragma once
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// How the library layers tell a failure, one way for all of them (the
// programs turn it into an Outcome at their top):
//
//   std::optional<common::Error>  a step that gives nothing back: empty
//                                 when it was done;
//   common::Result<T>             a step that gives a T: the T, or the
//                                 Error.
//
// A drive keeps speaking in BIOS status bytes (drives/drive_status.h):
// they are what the programs print and test, not an Error.
namespace common {

struct Error {
  // As much as the layer that met the failure can say: a whole message
  // ("cannot create NAME: REASON") where it knows the name and the
  // program's words, else the reason alone ("No space left on device"),
  // which the caller puts into its own message.
  std::string message;
  int code = 0;  // the errno of the system call that failed; 0 when none did

  // The reason of errno `code`, as strerror tells it.
  static Error FromErrno(int code) { return {std::strerror(code), code}; }
};

template <typename T>
class Result {
 public:
  Result(T value) : held_(std::move(value)) {}      // NOLINT: a value is a result
  Result(Error error) : held_(std::move(error)) {}  // NOLINT: so is a failure

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  const Error& error() const { return std::get<1>(held_); }

 private:
  std::variant<T, Error> held_;
};

}  // namespace common
