/*
 * Converts pictures to bitmaps and clips, and clips to PNGs or a text description, returning an
 * exit status from each public function. Data takes the same path in each conversion: the input is
 * loaded whole, converted in memory and written last, so a failed load or conversion returns
 * before the output is touched. Errors travel up as Expected values until a public function labels
 * and prints them through fail. The directory version calls the single picture version for each
 * input and adds checks on the names.
 */
#include "pixprep/commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "base/byte_writer.hpp"
#include "base/shown_name.hpp"
#include "graphics/clip_file.hpp"
#include "pixprep/bmp_writer.hpp"
#include "pixprep/clip_info.hpp"
#include "pixprep/clip_pixels.hpp"
#include "pixprep/fit.hpp"
#include "pixprep/named_files.hpp"
#include "pixprep/png_writer.hpp"
#include "pixprep/four_three_stretch.hpp"
#include "pixprep/thumbnail.hpp"

namespace pixprep {

namespace {

// The name in the message with its control characters escaped (base/shown_name.hpp).
int fail(std::ostream& errors, const std::string& label, const std::string& reason) {
  errors << "pixprep: " << base::shown_name(label) << ": " << reason << '\n';
  // Returned so that a caller can report and leave in one statement; the directory loop ignores it
  // and goes on to its next input.
  return exit_failure;
}

// An error of either step carries no file name yet; the caller adds the input's label when it
// prints it.
Expected<IndexedImage> load_picture(const std::string& input, const ConversionOptions& options) {
  Expected<std::vector<std::uint8_t>> bytes = read_input(input);
  if (!bytes.ok()) return bytes.failed();
  return convert_picture(bytes.value(), options);
}

// The block and its trailing bytes, from a clip file or standard input.
Expected<std::vector<std::uint8_t>> load_clip(const std::string& input) {
  // A named file goes to the clip reader, while standard input is read whole first and parsed from
  // memory.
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
  // Only the last extension goes, so "a.tar.gz" becomes "a.tar". A dot at position 0 stays, since
  // erasing from there would leave an empty name.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Compares device and inode rather than spelling, so "./a.bmp", "a.bmp" and a link to it count as
// one file. If either path cannot be examined the answer is false, as for an output that does not
// exist yet.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first{}, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

int picture_to_bmp(const std::string& input, const std::string& output, const ConversionOptions& options,
                   std::ostream& errors) {
  const Expected<IndexedImage> display = load_picture(input, options);
  if (!display.ok()) return fail(errors, input_label(input), display.error());
  if (const auto written = write_output(output, encode_bmp(display.value())); !written.ok())
    return fail(errors, output_label(output), written.error());
  const IndexedImage& picture = display.value();
  // One side over the limit is enough, so 800 x 300 gets the note. The bitmap is already written
  // by now and the status stays exit_ok.
  if (picture.width > screen_width || picture.height > screen_height)
    errors << "pixprep: " << base::shown_name(output_label(output)) << ": note: " << picture.width << " x " << picture.height
           << " is larger than the 640 x 350 screen; pixnab shows only part of it (--fit scales it)\n";
  return exit_ok;
}

int pictures_to_directory(std::span<const std::string> inputs, const std::string& directory,
                          const ConversionOptions& options, std::ostream& errors) {
  struct stat status{};
  if (::stat(directory.c_str(), &status) != 0) return fail(errors, directory, std::strerror(errno));
  if (!S_ISDIR(status.st_mode)) return fail(errors, directory, std::strerror(ENOTDIR));
  // The path is not empty here, because stat fails on an empty one, so back() is valid. Both "out"
  // and "out/" give the prefix "out/".
  const std::string prefix = directory.back() == '/' ? directory : directory + "/";
  std::map<std::string, std::string> written_from;  // output name -> the input it came from
  bool all_done = true;
  for (const std::string& input : inputs) {
    const std::string output = prefix + stem_of(input) + ".bmp";
    // Inputs "a/cat.jpg" and "b/cat.png" both lead to "cat.bmp"; the second is refused so that it
    // does not overwrite the first one's result.
    if (const auto earlier = written_from.find(output); earlier != written_from.end()) {
      all_done = false;
      fail(errors, input, "not converted: " + base::shown_name(output) + " is already the picture of " +
                               base::shown_name(earlier->second));
      continue;
    }
    // Happens when "out/cat.bmp" is converted into "out". This must be tested before the
    // conversion, whose write would destroy the original.
    if (same_file(input, output)) {
      all_done = false;
      fail(errors, input, "not converted: its bitmap " + base::shown_name(output) + " would replace the input itself");
      continue;
    }
    // Only a success claims the output name, so after a failure a later input with the same stem
    // may still use it.
    if (picture_to_bmp(input, output, options, errors) == exit_ok)
      written_from.emplace(output, input);
    else
      all_done = false;
  }
  return all_done ? exit_ok : exit_failure;
}

int clip_to_png(const std::string& input, const std::string& output, const PngOptions& options, std::ostream& errors) {
  const Expected<std::vector<std::uint8_t>> clip = load_clip(input);
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  const IndexedImage pixels = unpack_clip(clip.value());
  // The stretch comes before the shrink, so max_side bounds the stretched picture and not the
  // clip's own pixels.
  const Expected<std::vector<std::uint8_t>> png =
      options.shape == PngShape::exact_pixels
          ? encode_png(shrink_to_fit(pixels, options.max_side))
          : encode_png(shrink_to_fit(at_screen_aspect(pixels), options.max_side));
  if (!png.ok()) return fail(errors, output_label(output), png.error());
  if (const auto written = write_output(output, png.value()); !written.ok())
    return fail(errors, output_label(output), written.error());
  return exit_ok;
}

int picture_to_clip(const std::string& input, const std::string& output, const ConversionOptions& options,
                    std::ostream& errors) {
  // A clip keeps the picture's own size whatever fitting the caller passed, hence the changed
  // copy.
  ConversionOptions as_is = options;
  as_is.fitting = Fitting::as_is;
  const Expected<IndexedImage> display = load_picture(input, as_is);
  if (!display.ok()) return fail(errors, input_label(input), display.error());
  const Expected<std::vector<std::uint8_t>> clip = pack_clip(display.value());
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  const std::vector<std::uint8_t>& block = clip.value();
  if (!is_standard_stream(output)) {
    if (const auto written = clip::write_clip_file(output, static_cast<std::uint32_t>(block.size()), block);
        !written.ok())
      return fail(errors, output, written.error());
    return exit_ok;
  }
  base::ByteWriter file(4 + block.size());
  // The length counts the block without its own four bytes: a block of 100 bytes makes 104 bytes
  // of output.
  file.u32(static_cast<std::uint32_t>(block.size())).bytes(block);
  if (const auto written = write_output(output, file.written()); !written.ok())
    return fail(errors, output_label(output), written.error());
  return exit_ok;
}

int clip_info(const std::string& input, std::ostream& output, std::ostream& errors) {
  const Expected<std::vector<std::uint8_t>> clip = load_clip(input);
  if (!clip.ok()) return fail(errors, input_label(input), clip.error());
  output << describe_clip(clip.value());
  return exit_ok;
}

}  // namespace pixprep
