/*
 * Prepares the streams and signals, then passes the arguments to Morfex and returns its status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_io.h"
#include "common/interruption.h"
#include "converter/morfex.h"

int main(int argc, char** argv) {
  // Comes before any file is opened, since a new POSIX descriptor takes the lowest free number.
  const common::ReservedStreams reserved = common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::HandleSignals();
  common::Console console(stdin, stdout);
  if (reserved.output_closed) console.OutputWasClosed();
  return converter::Morfex(std::vector<std::string>(argv + 1, argv + argc), console);
}
