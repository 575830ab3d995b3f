/*
 * Carries out the conversions between pictures, bitmaps, clips and PNGs, and prints text to an
 * output stream with its failures reported. Each conversion loads its whole input, works in memory
 * and writes last, so an error in the early stages leaves the output alone. Helpers pass errors up
 * as Expected values, and the functions that return an exit status print them through fail.
 * Bitmaps from a file and from a PictureReader share write_bmp, and the directory version runs the
 * file version for each input.
 */
#include "pixprep/commands/commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "base/shown_name.hpp"
#include "graphics/clip_file.hpp"
#include "pixprep/commands/clip_info.hpp"
#include "pixprep/commands/named_files.hpp"
#include "pixprep/commands/pipe_writes.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/scaling/four_three_stretch.hpp"
#include "pixprep/scaling/thumbnail.hpp"
#include "pixprep/writing/bmp_writer.hpp"
#include "pixprep/writing/clip_pixels.hpp"
#include "pixprep/writing/png_writer.hpp"

namespace pixprep {

namespace {

// The name in the message with its control characters escaped (base/shown_name.hpp).
int fail(std::ostream& errors, const std::string& label, const std::string& reason) {
  errors << "pixprep: " << base::shown_name(label) << ": " << reason << '\n';
  return exit_failure;
}

// Reading and converting both report through the same return value, so the caller sees one error
// and labels it with the input's name.
Expected<IndexedImage> load_picture(const std::string& input, const ConversionOptions& options) {
  Expected<std::vector<std::uint8_t>> bytes = read_input(input);
  if (!bytes.ok()) return bytes.failed();
  return convert_picture(bytes.value(), options);
}

// The block and its trailing bytes, from a clip file or standard input.
Expected<std::vector<std::uint8_t>> load_clip(const std::string& input) {
  // Only standard input is gathered here and parsed from memory; named files are left to the clip
  // reader.
  if (!is_standard_stream(input)) return clip::read_clip_file(input);
  Expected<std::vector<std::uint8_t>> bytes = read_input(input);
  if (!bytes.ok()) return bytes.failed();
  return clip::parse_clip(bytes.value());
}

// "photos/cat.jpg" -> "cat"; a name that is only an extension (".jpg") keeps it.
std::string stem_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // "a.b.png" gives "a.b", as only the last dot counts.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Device and inode identify a file however its path is spelled or linked. False when either path
// cannot be examined, so an output not made yet never matches.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The display picture to its bitmap at `output`, with the note a picture too large for the
// screen gets.
int write_bmp(const IndexedImage& picture, const std::string& output, std::ostream& errors) {
  if (const auto written = write_output(output, encode_bmp(picture)); !written.ok())
    return fail(errors, output_label(output), written.error());
  // Comes after the write, so the note is printed only for a bitmap that was written, and it does
  // not change the status.
  if (picture.width > screen_width || picture.height > screen_height)
    errors << "pixprep: " << base::shown_name(output_label(output)) << ": note: " << picture.width << " x "
           << picture.height
           << " is larger than the 640 x 350 screen; pixnab shows only part of it (--fit scales it)\n";
  return exit_ok;
}

}  // namespace

int pixels_to_bmp(PictureReader& pixels, const std::string& output, const ConversionOptions& options,
                  std::ostream& errors) {
  const Expected<IndexedImage> display = convert_picture(pixels, options);
  // The pixels come from a reader and not from a named file, so the message uses a general label.
  if (!display.ok()) return fail(errors, "the picture", display.error());
  return write_bmp(display.value(), output, errors);
}

int picture_to_bmp(const std::string& input, const std::string& output, const ConversionOptions& options,
                   std::ostream& errors) {
  const Expected<IndexedImage> display = load_picture(input, options);
  if (!display.ok()) return fail(errors, input_label(input), display.error());
  return write_bmp(display.value(), output, errors);
}

int pictures_to_directory(std::span<const std::string> inputs, const std::string& directory,
                          const ConversionOptions& options, std::ostream& errors) {
  // Made with its parents, as mkdir -p makes it; one that is there already is used as it is.
  std::error_code made;
  // The error_code overload does not throw. Its result is not acted on here; the stat below
  // decides whether there is a directory to use.
  std::filesystem::create_directories(directory, made);
  struct stat status {};
  // If creation failed, its message explains why the directory is missing, whereas stat's errno
  // would only say that it is.
  if (::stat(directory.c_str(), &status) != 0)
    return fail(errors, directory, made ? made.message() : std::string(std::strerror(errno)));
  // Catches a path that exists as something else, such as a regular file.
  if (!S_ISDIR(status.st_mode)) return fail(errors, directory, std::strerror(ENOTDIR));
  // stat has succeeded, so the path is not empty and back() is valid.
  const std::string prefix = directory.back() == '/' ? directory : directory + "/";
  std::map<std::string, std::string> written_from;  // output name -> the input it came from
  bool all_done = true;
  for (const std::string& input : inputs) {
    const std::string output = prefix + stem_of(input) + ".bmp";
    // With "a/cat.jpg" written, "b/cat.png" would lead to the same "cat.bmp" and is skipped,
    // leaving the first result in place.
    if (const auto earlier = written_from.find(output); earlier != written_from.end()) {
      all_done = false;
      fail(errors, input,
           "not converted: " + base::shown_name(output) + " is already the picture of " +
               base::shown_name(earlier->second));
      continue;
    }
    // Must come before the conversion, which would write the bitmap over its own source, as with
    // "out/cat.bmp" converted into "out".
    if (same_file(input, output)) {
      all_done = false;
      fail(errors, input, "not converted: its bitmap " + base::shown_name(output) + " would replace the input itself");
      continue;
    }
    // The name is recorded only on success, so a failed input does not block a later one with the
    // same stem.
    if (picture_to_bmp(input, output, options, errors) == exit_ok)
      written_from.emplace(output, input);
    else
      all_done = false;
  }
  return all_done ? exit_ok : exit_failure;
}

Expected<std::vector<std::uint8_t>> clip_png(std::span<const std::uint8_t> clip, const PngOptions& options) {
  const IndexedImage pixels = unpack_clip(clip);
  // Stretched rows blend colours, so a PNG of the screen's look is always true colour.
  return options.shape == PngShape::exact_pixels
             ? encode_png(shrink_to_fit(pixels, options.max_side), options.colours)
             : encode_png(shrink_to_fit(at_screen_aspect(pixels), options.max_side));
}

int clip_to_png(const std::string& input, const std::string& output, const PngOptions& options, std::ostream& errors) {
  const Expected<std::vector<std::uint8_t>> clip = load_clip(input);
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  const Expected<std::vector<std::uint8_t>> png = clip_png(clip.value(), options);
  // The clip was read without trouble by now, so an encoding error is reported under the output's
  // name.
  if (!png.ok()) return fail(errors, output_label(output), png.error());
  if (const auto written = write_output(output, png.value()); !written.ok())
    return fail(errors, output_label(output), written.error());
  return exit_ok;
}

int picture_to_clip(const std::string& input, const std::string& output, const ConversionOptions& options,
                    std::ostream& errors) {
  // The caller's fitting is overridden in a copy, so a clip has the picture's own pixel size.
  ConversionOptions as_is = options;
  as_is.fitting = Fitting::as_is;
  const Expected<IndexedImage> display = load_picture(input, as_is);
  if (!display.ok()) return fail(errors, input_label(input), display.error());
  const Expected<std::vector<std::uint8_t>> clip = pack_clip(display.value());
  // Labelled with the input, since it is that picture which could not be packed.
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  const std::vector<std::uint8_t>& block = clip.value();
  // A named file gets the block through the clip writer; standard output gets the encoded clip as
  // one buffer.
  if (!is_standard_stream(output)) {
    if (const auto written = clip::write_clip_file(output, static_cast<std::uint32_t>(block.size()), block);
        !written.ok())
      return fail(errors, output, written.error());
    return exit_ok;
  }
  if (const auto written = write_output(output, clip::encode_clip(block)); !written.ok())
    return fail(errors, output_label(output), written.error());
  return exit_ok;
}

int clip_info(const std::string& input, std::ostream& output, std::ostream& errors) {
  const Expected<std::vector<std::uint8_t>> clip = load_clip(input);
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  return print_output(output, describe_clip(clip.value()), errors);
}

// Success means that the text was flushed, not merely buffered; a write that fails at the flush
// still changes the exit status.
int print_output(std::ostream& output, const std::string& text, std::ostream& errors) {
  int reason = 0;
  const bool written = with_pipe_signal_held([&] {
    // Streams do not say why they failed, so errno is cleared first and read straight after the
    // flush, inside the callback, before other calls can change it.
    errno = 0;
    output << text;
    output.flush();
    reason = errno;
    return static_cast<bool>(output);
  });
  if (written) return exit_ok;
  // A stream that had already failed attempts no write and leaves errno at 0, for which strerror
  // has no useful text.
  return fail(errors, "standard output", reason != 0 ? std::strerror(reason) : "it cannot be written");
}

}  // namespace pixprep
