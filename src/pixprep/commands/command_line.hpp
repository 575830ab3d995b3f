#pragma once
// pixprep's command line: a subcommand, its two file names and its options, in any order
// after the subcommand ("--" ends the options).
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "pixprep/rendering/colour_mapping.hpp"

namespace pixprep {

// The method --dither=NAME names (dbs, fs, none), nothing for any other name.
std::optional<Dithering> dithering_named(const std::string& name);

// Runs the command line (without the program name) and returns the exit status.
int run_command_line(std::span<const std::string> arguments, std::ostream& output, std::ostream& errors);

}  // namespace pixprep
