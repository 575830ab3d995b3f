#pragma once
// pixprep's commands, each from names to names ("-" is standard input or output). Each
// reports what went wrong as "pixprep: NAME: reason" on `errors` and writes nothing then.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/writing/png_writer.hpp"

namespace pixprep {

using base::exit_failure;
using base::exit_ok;
using base::exit_usage;

// How `png` writes a clip: its exact pixels, or at the 4:3 look of the 640 x 350 screen.
enum class PngShape { exact_pixels, screen_aspect };

struct PngOptions {
  PngShape shape = PngShape::exact_pixels;
  // Other than 0: the PNG shrunk (after its shape) to fit max_side x max_side, for previews.
  std::uint32_t max_side = 0;
  // Exact pixels as an indexed PNG of the display palette, or as 8-bit RGB.
  PngColours colours = PngColours::indexed;
};

// Any picture to the 4-bit bitmap pixnab draws, in display palette order.
int picture_to_bmp(const std::string& input, const std::string& output, const ConversionOptions& options,
                   std::ostream& errors);
// The same for pixels decoded elsewhere (a web page's browser, reading/decoded_pixels.hpp).
int pixels_to_bmp(PictureReader& pixels, const std::string& output, const ConversionOptions& options,
                  std::ostream& errors);
// Each picture to DIRECTORY/NAME.bmp, NAME its file name without the extension, DIRECTORY
// made first (with its parents) when it is not there. A failure
// of one is reported and the others still go on; exit_ok only if every one was written.
int pictures_to_directory(std::span<const std::string> inputs, const std::string& directory,
                          const ConversionOptions& options, std::ostream& errors);
// A clip's block and trailing bytes (as clip::parse_clip gives them) as a PNG.
Expected<std::vector<std::uint8_t>> clip_png(std::span<const std::uint8_t> clip, const PngOptions& options);
// A clip file to a PNG in the display colours.
int clip_to_png(const std::string& input, const std::string& output, const PngOptions& options, std::ostream& errors);
// Any picture to a clip file, if it fits one block. The options' fitting is not used.
int picture_to_clip(const std::string& input, const std::string& output, const ConversionOptions& options,
                    std::ostream& errors);
// A clip's facts on `output`, one per line, for scripts.
int clip_info(const std::string& input, std::ostream& output, std::ostream& errors);

// Writes `text` to `output` (standard output) and flushes it: exit_ok, or exit_failure with
// the reason on `errors` when it could not all be written (a full disk, a closed pipe).
int print_output(std::ostream& output, const std::string& text, std::ostream& errors);

}  // namespace pixprep
