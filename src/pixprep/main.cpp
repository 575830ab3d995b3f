// pixprep: prepares pictures for pixnab and exports clips, as a plain command-line tool.
#include <iostream>
#include <string>
#include <vector>

#include "pixprep/commands/command_line.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pixprep::run_command_line(arguments, std::cout, std::cerr);
}
