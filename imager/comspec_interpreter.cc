#include "imager/comspec_interpreter.h"

#include "imager/child_process.h"

namespace trakkel {

bool ComspecInterpreter::Run(const DosCommand& command) {
  // Our own texts reach the console before anything the child prints.
  console_.Flush();
  pid_t pid = 0;
  if (StartChild({program_, "/c", command.text}, ChildIo{}, pid) != 0) {
    console_.Printf("\nCan't run the command interpreter %s\n", program_.c_str());
    return false;
  }
  return WaitChild(pid);
}

}  // namespace trakkel
