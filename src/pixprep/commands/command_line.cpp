/*
 * Turns the command line into one call of a conversion function. The arguments after the
 * subcommand are first gathered into a Parsed without regard to which command they belong to; then
 * options the command does not take are refused, the number of names is checked, and the output's
 * extension is checked unless --force is given. Only after these checks does a conversion start,
 * so a bad command line touches no file. Usage errors return exit_usage, while the conversions
 * return their own status.
 */
#include "pixprep/commands/command_line.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/expected.hpp"
#include "graphics/image_block.hpp"
#include "pixprep/commands/colour_names.hpp"
#include "pixprep/commands/commands.hpp"
#include "pixprep/commands/output_names.hpp"

namespace pixprep {

namespace {

// Every line within 80 columns.
const std::string usage_text =
    "Usage: pixprep bmp INPUT OUTPUT.bmp [--dither=METHOD] [--fit[=shrink]]\n"
    "                   [--background COLOUR] [--force]\n"
    "       pixprep bmp --out-dir DIR INPUT... [options as above]\n"
    "       pixprep png CLIP.rvx OUTPUT.png [--aspect] [--size N] [--rgb] [--force]\n"
    "       pixprep clip INPUT OUTPUT.rvx [--dither=METHOD] [--background COLOUR]\n"
    "                   [--force]\n"
    "       pixprep info CLIP.rvx\n"
    "       pixprep --help | --version\n"
    "\n"
    "Prepares pictures for pixnab and exports clips, outside the emulated screen.\n"
    "\n"
    "  bmp    any JPEG, PNG, GIF, WebP, TIFF, BMP or PNM picture to the uncompressed\n"
    "         4-bit bitmap pixnab draws, its pixels in the fixed display palette's\n"
    "         order (a photograph turned upright as its EXIF orientation says)\n"
    "  png    a clip file (.rvx) to an indexed PNG of the sixteen display colours\n"
    "  clip   any picture, as for bmp, to a clip file, if it fits one image block\n"
    "         (at most " +
    std::to_string(image_block::max_length) +
    " bytes: 4 x ceil(width / 8) x height + 6)\n"
    "  info   a clip's width, height, length, whether it fits the 640 x 350 and\n"
    "         640 x 480 screens, and the colours it uses, one line each\n"
    "\n"
    "  --dither=METHOD  how colours between the sixteen are shown:\n"
    "             dbs   the default: direct binary search, each pixel chosen for how\n"
    "                   the picture looks from a viewing distance\n"
    "             fs    Floyd-Steinberg error diffusion (--dither alone means this)\n"
    "             none  each pixel its perceptually nearest colour\n"
    "  --fit      scale to the largest size within 640 x 350 that keeps the look of\n"
    "             the picture on the 4:3 screen (its pixels are 1.371 times taller\n"
    "             than wide)\n"
    "  --fit=shrink  the same, but never enlarge\n"
    "  --background COLOUR  what transparent pixels are laid over: one of the\n"
    "             sixteen colour names (black, red, ..., light cyan, white) or its\n"
    "             index 0-15; black if not given\n"
    "  --out-dir DIR  (bmp) convert each INPUT to DIR/NAME.bmp, making DIR if need\n"
    "             be; a failure of one is reported and the others go on\n"
    "  --aspect   (png) rows stretched to the 4:3 look of the 640 x 350 screen (an\n"
    "             RGB PNG); without it the PNG has the clip's exact pixels\n"
    "  --size N   (png) shrink the clip to fit N x N pixels, for file managers'\n"
    "             previews\n"
    "  --rgb      (png) an 8-bit RGB PNG rather than an indexed one\n"
    "  --force    write the output even though its extension names another format\n"
    "\n"
    "A name '-' is standard input or standard output. Nothing is written when\n"
    "anything fails. Exit status: 0 done, 1 bad input or failed write (with\n"
    "--out-dir: any of them), 2 bad command line.\n";

// PIXPREP_VERSION must be a macro that expands to a string literal, since it is joined to its
// neighbours at compile time.
constexpr const char* version_text = "pixprep " PIXPREP_VERSION
                                     "\n"
                                     "Copyright (c) the pixnab authors. MIT License: see the LICENSE file.\n";

// Returns the usage status so that a caller can report and leave in one statement.
int usage_error(std::ostream& errors, const std::string& message) {
  errors << "pixprep: " << message << "\nTry 'pixprep --help' for more information.\n";
  return exit_usage;
}

// The optional fields tell an option that was not given from one given with its default value.
// options_apply needs that difference: "png --dither=dbs" is refused although dbs is the default.
struct Parsed {
  std::vector<std::string> names;
  std::optional<Dithering> dither;
  std::optional<Fitting> fit;
  std::optional<std::uint8_t> background;
  std::optional<std::string> out_dir;
  bool aspect = false;
  bool rgb = false;
  bool force = false;
  std::optional<std::uint32_t> max_side;  // --size
  bool help = false;
  base::Expected<void> valid;  // the first thing wrong, if any
};

// The largest preview size: the largest side a 16-bit word holds, as a block's header keeps
// the side less one.
constexpr std::uint32_t max_preview_side = image_block::max_side - 1;

// A preview size: a whole number of pixels from 1 to max_preview_side.
std::optional<std::uint32_t> parse_size(const std::string& text) {
  // With only digits, and no more of them than the limit has, stoul can neither throw nor
  // overflow. The digit test also refuses "+5", "-5" and " 5", which stoul would accept.
  if (text.empty() || text.size() > std::to_string(max_preview_side).size() ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long n = std::stoul(text);
  // A number with as many digits as the limit can still be above it, so the value is tested too.
  if (n == 0 || n > max_preview_side) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// Makes one pass from left to right and goes on after an error, so a --help further along is still
// seen. An option given twice keeps its last value.
Parsed parse(std::span<const std::string> arguments) {
  Parsed parsed;
  const auto refuse = [&](const std::string& message) {
    // Later errors are dropped, so the message is about the first mistake on the line.
    if (parsed.valid.ok()) parsed.valid = base::Error{message};
  };
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" counts as a name because it stands for a standard stream. An empty argument is a
    // name as well, and after "--" so is everything else, including a second "--".
    if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    // "--size=64" splits into "--size" and "64". Without '=' the count is npos and substr returns
    // the whole argument.
    const std::size_t equals = argument.find('=');
    const std::string option = argument.substr(0, equals);
    // "--size=" attaches an empty string, which is not the same as nothing attached: the empty
    // value is judged by the option and the next argument is left alone.
    const std::optional<std::string> attached =
        equals == std::string::npos ? std::nullopt : std::optional<std::string>(argument.substr(equals + 1));
    // An option's value after '=' or as the next argument.
    const auto value = [&]() -> std::optional<std::string> {
      if (attached) return attached;
      // Advancing i keeps the loop from reading the value again as a name or an option. The next
      // argument is taken whatever it looks like, so "--size --rgb" tries "--rgb" as the size and
      // refuses it.
      if (i + 1 < arguments.size()) return arguments[++i];
      refuse(option + " needs a value");
      return std::nullopt;
    };
    if (option == "--dither") {
      // The method is read only after '=', never from the next argument, or "--dither in.jpg
      // out.bmp" would take the input's name as its method. --fit follows the same rule.
      if (!attached) {
        parsed.dither = Dithering::floyd_steinberg;
      } else if (const auto method = dithering_named(*attached)) {
        parsed.dither = method;
      } else {
        refuse("unknown dithering method '" + *attached + "' (dbs, fs or none)");
      }
    } else if (option == "--fit") {
      if (!attached) {
        parsed.fit = Fitting::fit_screen;
      } else if (*attached == "shrink") {
        parsed.fit = Fitting::shrink_to_screen;
      } else {
        refuse("unknown --fit choice '" + *attached + "' (only --fit=shrink)");
      }
    } else if (option == "--background") {
      if (const auto name = value()) {
        // The index is an optional, so black, which is 0, still counts as found.
        if (const auto index = parse_display_colour(*name))
          parsed.background = index;
        else
          refuse("unknown colour '" + *name + "' (one of the sixteen names or 0-15)");
      }
    } else if (option == "--out-dir") {
      if (const auto directory = value()) {
        // Both "--out-dir=" and an empty next argument end up here.
        if (directory->empty())
          refuse("--out-dir needs a directory name");
        else
          parsed.out_dir = directory;
      }
    } else if (argument == "--aspect") {
      // The flags without a value compare the whole argument and not the part before '=', so
      // "--aspect=1" is refused as unknown.
      parsed.aspect = true;
    } else if (argument == "--rgb") {
      parsed.rgb = true;
    } else if (argument == "--force") {
      parsed.force = true;
    } else if (option == "--size") {
      if (const auto text = value()) {
        if (const auto side = parse_size(*text))
          parsed.max_side = side;
        else
          refuse("--size needs a number of pixels from 1 to " + std::to_string(max_preview_side));
      }
    } else if (argument == "--help" || argument == "-h") {
      // Only noted here; run_command_line looks at it before it looks at errors.
      parsed.help = true;
    } else {
      refuse("unknown option '" + argument + "'");
    }
  }
  return parsed;
}

// Refuses the options a command does not take, naming one.
base::Expected<void> options_apply(const std::string& command, const Parsed& parsed) {
  // The command has already been checked to be one of the four, so whatever is neither bmp nor
  // clip reads a clip and has no use for dithering or a background.
  const bool takes_picture_options = command == "bmp" || command == "clip";
  if (!takes_picture_options && parsed.dither) return base::Error{"--dither does not apply to a clip"};
  if (!takes_picture_options && parsed.background) return base::Error{"--background does not apply to a clip"};
  if (command != "bmp" && parsed.fit) return base::Error{"--fit is for bmp only"};
  if (command != "bmp" && parsed.out_dir) return base::Error{"--out-dir is for bmp only"};
  if (command != "png" && parsed.aspect) return base::Error{"--aspect is for png only"};
  if (command != "png" && parsed.max_side) return base::Error{"--size is for png only"};
  if (command != "png" && parsed.rgb) return base::Error{"--rgb is for png only"};
  if (command == "info" && parsed.force) return base::Error{"--force does not apply to info"};
  return {};
}

std::string count_of_names(std::size_t count) { return std::to_string(count) + (count == 1 ? " name" : " names"); }

}  // namespace

// The match is exact and in lower case; the caller words the error for an unknown name.
std::optional<Dithering> dithering_named(const std::string& name) {
  if (name == "dbs") return Dithering::binary_search;
  if (name == "fs") return Dithering::floyd_steinberg;
  if (name == "none") return Dithering::none;
  return std::nullopt;
}

// The order of the checks decides which message the user sees: the command, then help, then the
// first parse error, then options that do not apply, and last the names.
int run_command_line(std::span<const std::string> arguments, std::ostream& output, std::ostream& errors) {
  if (arguments.empty()) return usage_error(errors, "no command given");
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") {
    return print_output(output, usage_text, errors);
  }
  if (command == "--version") {
    return print_output(output, version_text, errors);
  }
  if (command != "bmp" && command != "png" && command != "clip" && command != "info")
    return usage_error(errors, "unknown command '" + command + "'");

  // The command itself is left out, so parsed.names holds file names only.
  const Parsed parsed = parse(arguments.subspan(1));
  // Tested before the errors, so "png --bogus --help" prints the help and not a complaint about
  // --bogus.
  if (parsed.help) {
    return print_output(output, usage_text, errors);
  }
  if (!parsed.valid.ok()) return usage_error(errors, command + ": " + parsed.valid.error());
  if (const auto applies = options_apply(command, parsed); !applies.ok())
    return usage_error(errors, command + ": " + applies.error());

  ConversionOptions options;
  // Defaults are filled in only now, after options_apply has seen which options were really given.
  // Background 0 is black in the table of colour names.
  options.dithering = parsed.dither.value_or(Dithering::binary_search);
  options.fitting = parsed.fit.value_or(Fitting::as_is);
  options.background = parsed.background.value_or(0);

  // Handled ahead of the two-name check below, because info takes a single name and writes to the
  // output stream.
  if (command == "info") {
    if (parsed.names.size() != 1)
      return usage_error(errors, "info: needs one clip file name, got " + count_of_names(parsed.names.size()));
    return clip_info(parsed.names[0], output, errors);
  }
  // Only bmp gets this far with a directory, as options_apply refuses it elsewhere. Each name is
  // then an input, and none is taken as the output.
  if (parsed.out_dir) {
    if (parsed.names.empty()) return usage_error(errors, "bmp: --out-dir needs at least one input");
    // The bitmaps are named after their inputs, and "-" gives no name to use. One such input
    // refuses the whole run before the first conversion.
    for (const std::string& name : parsed.names)
      if (name == "-") return usage_error(errors, "bmp: with --out-dir an input cannot be standard input");
    return pictures_to_directory(parsed.names, *parsed.out_dir, options, errors);
  }
  if (parsed.names.size() != 2)
    return usage_error(
        errors, command + ": needs an input and an output file name, got " + count_of_names(parsed.names.size()));
  const std::string& input = parsed.names[0];
  const std::string& output_name = parsed.names[1];
  // With --force the name is not checked at all; the format still follows from the command.
  if (!parsed.force) {
    const auto named = command == "bmp"   ? check_output_name(output_name, "BMP", "bmp")
                       : command == "png" ? check_output_name(output_name, "PNG", "png")
                                          : check_output_name(output_name, "clip", "rvx");
    if (!named.ok()) return usage_error(errors, command + ": " + named.error());
  }
  if (command == "bmp") return picture_to_bmp(input, output_name, options, errors);
  // A max_side of 0 means that no --size was given. It cannot be mistaken for a real size, because
  // parse_size refuses 0.
  if (command == "png")
    return clip_to_png(input, output_name,
                       PngOptions{parsed.aspect ? PngShape::screen_aspect : PngShape::exact_pixels,
                                  parsed.max_side.value_or(0), parsed.rgb ? PngColours::rgb : PngColours::indexed},
                       errors);
  // Only clip is left here, since info, bmp and png have all returned.
  return picture_to_clip(input, output_name, options, errors);
}

}  // namespace pixprep
