#include "pixprep/command_line.hpp"

#include <cstdint>
#include <vector>

#include "pixprep/commands.hpp"

namespace pixprep {

const char* const usage_text =
    "Usage: pixprep bmp INPUT OUTPUT.bmp [--dither] [--fit]\n"
    "       pixprep png CLIP.rvx OUTPUT.png [--size N]\n"
    "       pixprep clip INPUT OUTPUT.rvx [--dither]\n"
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
    "  --dither   Floyd-Steinberg error diffusion instead of plain nearest colours\n"
    "  --fit      scale to the largest size within 640 x 350 that keeps the look of the\n"
    "             picture on the 4:3 screen (its pixels are 1.371 times taller than wide)\n"
    "  --size N   (png) shrink the clip to fit N x N pixels, for file managers' previews\n"
    "\n"
    "Nothing is written when anything fails. Exit status: 0 done, 1 bad input or failed\n"
    "write, 2 bad command line.\n";

namespace {

constexpr const char* version_text =
    "pixprep " PIXPREP_VERSION "\n"
    "Copyright (c) the pixnab authors. MIT License: see the LICENSE file.\n";

int usage_error(std::ostream& errors, const std::string& message) {
  errors << "pixprep: " << message << "\nTry 'pixprep --help' for more information.\n";
  return exit_usage;
}

struct Parsed {
  std::vector<std::string> names;
  bool dither = false;
  bool fit = false;
  bool help = false;
  std::uint32_t max_side = 0;  // --size: 0 keeps the clip's own size
  std::string error;
};

// A preview size: a whole number of pixels from 1 to 65,535 (a clip is never larger).
std::uint32_t parse_size(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long n = std::stoul(text);
  return n <= 65535 ? static_cast<std::uint32_t>(n) : 0;
}

Parsed parse(std::span<const std::string> arguments, bool fit_allowed, bool size_allowed) {
  Parsed parsed;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.names.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--dither") {
      parsed.dither = true;
    } else if (argument == "--fit" && fit_allowed) {
      parsed.fit = true;
    } else if (argument == "--size" && size_allowed) {
      parsed.max_side = i + 1 < arguments.size() ? parse_size(arguments[++i]) : 0;
      if (parsed.max_side == 0 && parsed.error.empty()) parsed.error = "--size needs a number of pixels from 1 to 65535";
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

  const Parsed parsed = parse(arguments.subspan(1), command == "bmp", command == "png");
  if (parsed.help) {
    output << usage_text;
    return exit_ok;
  }
  if (!parsed.error.empty()) return usage_error(errors, command + ": " + parsed.error);
  if (command == "png" && parsed.dither) return usage_error(errors, "png: --dither does not apply to a clip");
  if (parsed.names.size() != 2)
    return usage_error(errors, command + ": needs an input and an output file name, got " +
                                   std::to_string(parsed.names.size()) + " names");

  const std::string& input = parsed.names[0];
  const std::string& output_name = parsed.names[1];
  const Dithering dithering = parsed.dither ? Dithering::floyd_steinberg : Dithering::none;
  if (command == "bmp")
    return picture_to_bmp(input, output_name, dithering, parsed.fit ? Fitting::fit_screen : Fitting::as_is, errors);
  if (command == "png") return clip_to_png(input, output_name, parsed.max_side, errors);
  return picture_to_clip(input, output_name, dithering, errors);
}

}  // namespace pixprep
