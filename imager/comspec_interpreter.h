#pragma once
#include <string>
#include <utility>

#include "common/console.h"
#include "imager/copy_parts.h"

namespace trakkel {

// The command interpreter that COMSPEC names (as on DOS or Windows): every
// command runs as `PROGRAM /c COMMANDLINE`, a child with those two
// arguments, and the step waits for it. A command fails when the program
// can't be started (a message says so) or ends with a status other than 0;
// what it prints itself goes straight to the console.
class ComspecInterpreter : public CommandInterpreter {
 public:
  ComspecInterpreter(std::string program, common::Console& console)
      : program_(std::move(program)), console_(console) {}

  bool Run(const DosCommand& command) override;

 private:
  std::string program_;
  common::Console& console_;
};

}  // namespace trakkel
