/*
 * Turns the argument list into one call of a conversion function and returns its exit status. The
 * first argument picks the command; parse collects the rest into a Parsed, misplaced_option
 * refuses options the command does not take, and run_command_line fills in defaults and checks the
 * number of names before it calls the function. These checks come before that call, so a usage
 * error is reported with no file touched. Help and version text go to the output stream, error
 * messages to the errors stream.
 */
#include "pixprep/command_line.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "pixprep/colour_names.hpp"
#include "pixprep/commands.hpp"

namespace pixprep {

const char* const usage_text =
    "Usage: pixprep bmp INPUT OUTPUT.bmp [--dither=METHOD] [--fit[=shrink]] [--background COLOUR]\n"
    "       pixprep bmp --out-dir DIR INPUT... [options as above]\n"
    "       pixprep png CLIP.rvx OUTPUT.png [--aspect] [--size N]\n"
    "       pixprep clip INPUT OUTPUT.rvx [--dither=METHOD] [--background COLOUR]\n"
    "       pixprep info CLIP.rvx\n"
    "       pixprep --help | --version\n"
    "\n"
    "Prepares pictures for pixnab and exports clips, outside the emulated screen.\n"
    "\n"
    "  bmp    any PNG, JPEG, GIF or BMP to the uncompressed 4-bit bitmap pixnab draws, its\n"
    "         pixels in the fixed display palette's order; a 16-colour bitmap is remapped\n"
    "         through its own colour table\n"
    "  png    a clip file (.rvx) to a PNG in the fixed display palette's colours\n"
    "  clip   any PNG, JPEG, GIF or BMP to a clip file, if it fits one image block\n"
    "         (at most 65535 bytes: 4 x ceil(width / 8) x height + 6)\n"
    "  info   a clip's width, height, length, whether it fits the 640 x 350 and 640 x 480\n"
    "         screens, and the colours it uses, one line each\n"
    "\n"
    "  --dither=METHOD  how colours between the sixteen are shown:\n"
    "             dbs   the default: direct binary search, each pixel chosen for how the\n"
    "                   picture looks from a viewing distance\n"
    "             fs    Floyd-Steinberg error diffusion (--dither alone means this)\n"
    "             none  each pixel its perceptually nearest colour\n"
    "  --fit      scale to the largest size within 640 x 350 that keeps the look of the\n"
    "             picture on the 4:3 screen (its pixels are 1.371 times taller than wide)\n"
    "  --fit=shrink  the same, but never enlarge\n"
    "  --background COLOUR  what transparent pixels are laid over: one of the sixteen\n"
    "             colour names (black, red, ..., light cyan, white) or its index 0-15;\n"
    "             black if not given\n"
    "  --out-dir DIR  (bmp) convert each INPUT to DIR/NAME.bmp; a failure of one is\n"
    "             reported and the others go on\n"
    "  --aspect   (png) rows stretched to the 4:3 look of the 640 x 350 screen; without\n"
    "             it the PNG has the clip's exact pixels\n"
    "  --size N   (png) shrink the clip to fit N x N pixels, for file managers' previews\n"
    "\n"
    "A name '-' is standard input or standard output. Nothing is written when anything\n"
    "fails. Exit status: 0 done, 1 bad input or failed write (with --out-dir: any of\n"
    "them), 2 bad command line.\n";

namespace {

constexpr const char* version_text =
    "pixprep " PIXPREP_VERSION "\n"
    "Copyright (c) the pixnab authors. MIT License: see the LICENSE file.\n";

int usage_error(std::ostream& errors, const std::string& message) {
  errors << "pixprep: " << message << "\nTry 'pixprep --help' for more information.\n";
  return exit_usage;
}

// What the arguments said, before any default is applied. An empty optional means the option was
// not given, which lets misplaced_option refuse an option even when its value equals the default.
struct Parsed {
  std::vector<std::string> names;
  std::optional<Dithering> dither;
  std::optional<Fitting> fit;
  std::optional<std::uint8_t> background;
  std::optional<std::string> out_dir;
  bool aspect = false;
  std::optional<std::uint32_t> max_side;  // --size
  bool help = false;
  // The first complaint, or empty if there was none; the other fields are used only when it is
  // empty, except help.
  std::string error;
};

// The match is exact, so "FS" is not a method; the caller turns nullopt into the error message.
std::optional<Dithering> dithering_named(const std::string& name) {
  if (name == "dbs") return Dithering::binary_search;
  if (name == "fs") return Dithering::floyd_steinberg;
  if (name == "none") return Dithering::none;
  return std::nullopt;
}

// A preview size: a whole number of pixels from 1 to 65,535 (a clip is never larger).
std::optional<std::uint32_t> parse_size(const std::string& text) {
  // Digits only and at most five of them, so stoul below can neither throw nor overflow. Leading
  // zeros count towards the five: "00512" gives 512, but "000512" is refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long n = std::stoul(text);
  if (n == 0 || n > 65535) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// Sorts the arguments after the command into names and options, without knowing which command they
// are for. An error does not stop the loop, so a later --help is still seen; an option given twice
// keeps its last accepted value.
Parsed parse(std::span<const std::string> arguments) {
  Parsed parsed;
  const auto refuse = [&](const std::string& message) {
    // Later messages are dropped, so the user reads about the leftmost mistake.
    if (parsed.error.empty()) parsed.error = message;
  };
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is a name, for standard input or output, and so is an empty argument; testing for
    // empty first keeps argument[0] from being read on one.
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      // From here on even an argument such as "-a.png" is taken as a name.
      options_end = true;
      continue;
    }
    // Splits at the first '=' only: "--out-dir=a=b" gives the option "--out-dir" and the value
    // "a=b". With no '=', substr up to npos keeps the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string option = argument.substr(0, equals);
    const std::optional<std::string> attached =
        equals == std::string::npos ? std::nullopt : std::optional<std::string>(argument.substr(equals + 1));
    // An option's value after '=' or as the next argument.
    const auto value = [&]() -> std::optional<std::string> {
      // An attached value wins even when empty, so "--size=" is refused as a bad number instead of
      // taking the next argument.
      if (attached) return attached;
      // Moving i on keeps the value from being read again as a name or an option. A value that
      // begins with a dash is taken as it stands.
      if (i + 1 < arguments.size()) return arguments[++i];
      refuse(option + " needs a value");
      return std::nullopt;
    };
    if (option == "--dither") {
      // The method is read only after '=', never from the next argument: in "--dither a.png b.bmp"
      // both names stay names.
      if (!attached) {
        parsed.dither = Dithering::floyd_steinberg;
      } else if (const auto method = dithering_named(*attached)) {
        parsed.dither = method;
      } else {
        refuse("unknown dithering method '" + *attached + "' (dbs, fs or none)");
      }
    } else if (option == "--fit") {
      // As with --dither, the next argument is left alone.
      if (!attached) {
        parsed.fit = Fitting::fit_screen;
      } else if (*attached == "shrink") {
        parsed.fit = Fitting::shrink_to_screen;
      } else {
        refuse("unknown --fit choice '" + *attached + "' (only --fit=shrink)");
      }
    } else if (option == "--background") {
      if (const auto name = value()) {
        if (const auto index = parse_display_colour(*name))
          parsed.background = index;
        else
          refuse("unknown colour '" + *name + "' (one of the sixteen names or 0-15)");
      }
    } else if (option == "--out-dir") {
      if (const auto directory = value()) {
        if (directory->empty())
          refuse("--out-dir needs a directory name");
        else
          parsed.out_dir = directory;
      }
    } else if (argument == "--aspect") {
      // The whole argument is compared here, not the part before '=', so "--aspect=1" ends up as
      // an unknown option.
      parsed.aspect = true;
    } else if (option == "--size") {
      if (const auto text = value()) {
        if (const auto side = parse_size(*text))
          parsed.max_side = side;
        else
          refuse("--size needs a number of pixels from 1 to 65535");
      }
    } else if (argument == "--help" || argument == "-h") {
      parsed.help = true;
    } else {
      refuse("unknown option '" + argument + "'");
    }
  }
  return parsed;
}

// The options a command does not take, named in the message.
std::string misplaced_option(const std::string& command, const Parsed& parsed) {
  // bmp and clip read a picture; the other two commands, png and info, read a clip.
  const bool takes_picture_options = command == "bmp" || command == "clip";
  if (!takes_picture_options && parsed.dither) return "--dither does not apply to a clip";
  if (!takes_picture_options && parsed.background) return "--background does not apply to a clip";
  if (command != "bmp" && parsed.fit) return "--fit is for bmp only";
  if (command != "bmp" && parsed.out_dir) return "--out-dir is for bmp only";
  if (command != "png" && parsed.aspect) return "--aspect is for png only";
  if (command != "png" && parsed.max_side) return "--size is for png only";
  // Empty means that nothing is misplaced.
  return "";
}

std::string count_of_names(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " name" : " names");
}

}  // namespace

int run_command_line(std::span<const std::string> arguments, std::ostream& output, std::ostream& errors) {
  if (arguments.empty()) return usage_error(errors, "no command given");
  // The command must come first: in "--fit bmp a.png b.bmp" the word "--fit" is refused as an
  // unknown command.
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") {
    output << usage_text;
    return exit_ok;
  }
  if (command == "--version") {
    output << version_text;
    return exit_ok;
  }
  if (command != "bmp" && command != "png" && command != "clip" && command != "info")
    return usage_error(errors, "unknown command '" + command + "'");

  const Parsed parsed = parse(arguments.subspan(1));
  // Help is tested before the errors, so "bmp --bogus --help" prints the usage and succeeds.
  if (parsed.help) {
    output << usage_text;
    return exit_ok;
  }
  // A malformed option is reported ahead of a misplaced one, as the fields of a failed parse may
  // be incomplete.
  if (!parsed.error.empty()) return usage_error(errors, command + ": " + parsed.error);
  if (const std::string misplaced = misplaced_option(command, parsed); !misplaced.empty())
    return usage_error(errors, command + ": " + misplaced);

  ConversionOptions options;
  // Leaving --dither out selects binary search, while a bare --dither has already been parsed as
  // Floyd-Steinberg.
  options.dithering = parsed.dither.value_or(Dithering::binary_search);
  options.fitting = parsed.fit.value_or(Fitting::as_is);
  options.background = parsed.background.value_or(0);

  if (command == "info") {
    if (parsed.names.size() != 1)
      return usage_error(errors, "info: needs one clip file name, got " + count_of_names(parsed.names.size()));
    return clip_info(parsed.names[0], output, errors);
  }
  // Only bmp gets here with out_dir set, since misplaced_option refused it for the other commands.
  // The names are then all inputs, so this must come before the test for exactly two.
  if (parsed.out_dir) {
    if (parsed.names.empty()) return usage_error(errors, "bmp: --out-dir needs at least one input");
    // Checked for the whole list first, so a "-" in last place stops the run before any input is
    // converted.
    for (const std::string& name : parsed.names)
      if (name == "-") return usage_error(errors, "bmp: with --out-dir an input cannot be standard input");
    return pictures_to_directory(parsed.names, *parsed.out_dir, options, errors);
  }
  if (parsed.names.size() != 2)
    return usage_error(errors, command + ": needs an input and an output file name, got " +
                                   count_of_names(parsed.names.size()));
  const std::string& input = parsed.names[0];
  const std::string& output_name = parsed.names[1];
  if (command == "bmp") return picture_to_bmp(input, output_name, options, errors);
  // Without --size the side is passed as 0, a value parse_size refuses, so it cannot be mistaken
  // for a size the user gave.
  if (command == "png")
    return clip_to_png(input, output_name,
                       PngOptions{parsed.aspect ? PngShape::screen_aspect : PngShape::exact_pixels,
                                  parsed.max_side.value_or(0)},
                       errors);
  // Only clip is left: unknown commands were refused at the top, and info, bmp and png have
  // returned.
  return picture_to_clip(input, output_name, options, errors);
}

}  // namespace pixprep
