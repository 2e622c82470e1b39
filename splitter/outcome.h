#pragma once
#include <string>

namespace splitter {

// How a job ended. The message, when there is one, is printed once by the
// caller, after the job has closed its files.
struct Outcome {
  enum class Status {
    kDone,    // the job was done
    kQuit,    // the user quit at a retry question
    kFailed,  // a failure ended the job
  };
  Status status = Status::kDone;
  std::string message;

  static Outcome Done() { return {}; }
  static Outcome Quit(std::string message = {}) { return {Status::kQuit, std::move(message)}; }
  static Outcome Failed(std::string message) { return {Status::kFailed, std::move(message)}; }
  bool ok() const { return status == Status::kDone; }
};

}  // namespace splitter
