// pixprep: prepares pictures for pixnab and exports clips, as a plain command-line tool.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "pixprep/commands/command_line.hpp"

int main(int argc, char** argv) {
  // A pipe closed by its reader is a failed write like any other: reported, with status 1,
  // rather than an end by SIGPIPE that scripts could take for something else.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pixprep::run_command_line(arguments, std::cout, std::cerr);
}
