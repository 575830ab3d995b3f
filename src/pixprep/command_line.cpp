#include "pixprep/command_line.hpp"

#include <optional>
#include <vector>

#include "pixprep/commands.hpp"

namespace pixprep {

const char* const usage_text =
    "Usage: pixprep bmp INPUT OUTPUT.bmp [--dither=METHOD] [--fit]\n"
    "       pixprep png CLIP.rvx OUTPUT.png\n"
    "       pixprep clip INPUT OUTPUT.rvx [--dither=METHOD]\n"
    "       pixprep --help | --version\n"
    "\n"
    "Prepares pictures for pixnab and exports clips, outside the emulated screen.\n"
    "\n"
    "  bmp    any PNG, JPEG, GIF or BMP to the uncompressed 4-bit bitmap pixnab draws, its\n"
    "         pixels in the fixed display palette's order, each colour the nearest of the\n"
    "         sixteen; a 16-colour bitmap is remapped through its own colour table\n"
    "  png    a clip file (.rvx) to a PNG in the fixed display palette's colours\n"
    "  clip   any PNG, JPEG, GIF or BMP to a clip file, if it fits one image block\n"
    "         (at most 65535 bytes: 4 x ceil(width / 8) x height + 6)\n"
    "\n"
    "  --dither=METHOD  how colours between the sixteen are shown:\n"
    "             dbs   the default: direct binary search, each pixel chosen for how the\n"
    "                   picture looks from a viewing distance\n"
    "             fs    Floyd-Steinberg error diffusion (--dither alone means this)\n"
    "             none  each pixel its perceptually nearest colour\n"
    "  --fit      scale to the largest size within 640 x 350 that keeps the look of the\n"
    "             picture on the 4:3 screen (its pixels are 1.371 times taller than wide)\n"
    "\n"
    "Nothing is written when anything fails. Exit status: 0 done, 1 bad input or failed\n"
    "write, 2 bad command line.\n";

namespace {

constexpr const char* version_text = "pixprep " PIXPREP_VERSION "\n";

int usage_error(std::ostream& errors, const std::string& message) {
  errors << "pixprep: " << message << "\nTry 'pixprep --help' for more information.\n";
  return exit_usage;
}

struct Parsed {
  std::vector<std::string> names;
  std::optional<Dithering> dither;
  bool fit = false;
  bool help = false;
  std::string error;
};

Parsed parse(std::span<const std::string> arguments, bool fit_allowed) {
  Parsed parsed;
  bool options_end = false;
  for (const std::string& argument : arguments) {
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.names.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--dither" || argument == "--dither=fs") {
      parsed.dither = Dithering::floyd_steinberg;
    } else if (argument == "--dither=none") {
      parsed.dither = Dithering::none;
    } else if (argument == "--dither=dbs") {
      parsed.dither = Dithering::binary_search;
    } else if (argument == "--fit" && fit_allowed) {
      parsed.fit = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.help = true;
    } else if (parsed.error.empty()) {
      parsed.error = "unknown option '" + argument + "'";
    }
  }
  return parsed;
}

}  // namespace

int run_command_line(std::span<const std::string> arguments, std::ostream& output, std::ostream& errors) {
  if (arguments.empty()) return usage_error(errors, "no command given");
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") {
    output << usage_text;
    return exit_ok;
  }
  if (command == "--version") {
    output << version_text;
    return exit_ok;
  }
  if (command != "bmp" && command != "png" && command != "clip")
    return usage_error(errors, "unknown command '" + command + "'");

  const Parsed parsed = parse(arguments.subspan(1), command == "bmp");
  if (parsed.help) {
    output << usage_text;
    return exit_ok;
  }
  if (!parsed.error.empty()) return usage_error(errors, command + ": " + parsed.error);
  if (command == "png" && parsed.dither.has_value()) return usage_error(errors, "png: --dither does not apply to a clip");
  if (parsed.names.size() != 2)
    return usage_error(errors, command + ": needs an input and an output file name, got " +
                                   std::to_string(parsed.names.size()) + " names");

  const std::string& input = parsed.names[0];
  const std::string& output_name = parsed.names[1];
  const Dithering dithering = parsed.dither.value_or(Dithering::binary_search);
  if (command == "bmp")
    return picture_to_bmp(input, output_name, dithering, parsed.fit ? Fitting::fit_screen : Fitting::as_is, errors);
  if (command == "png") return clip_to_png(input, output_name, errors);
  return picture_to_clip(input, output_name, dithering, errors);
}

}  // namespace pixprep
