#pragma once
// The words every reader uses for a file it cannot take, so that damage reads the same in
// every format and never in a decoder's internal words: "the PNG data ends early".
#include <string>
#include <string_view>

namespace pixprep {

// For a file whose bytes are no picture of a kind pixprep knows.
inline constexpr std::string_view not_a_picture = "not a picture pixprep reads";

// `format` names the kind of file: "JPEG", "PNG", "GIF", "WebP", "TIFF", "PNM", "BMP".
inline std::string ends_early(std::string_view format) { return "the " + std::string(format) + " data ends early"; }
inline std::string damaged(std::string_view format) { return "the " + std::string(format) + " data is damaged"; }
// A sound file of a variant the reader does not take, `what` naming it ("a CMYK TIFF").
inline std::string unsupported(std::string_view what) {
  return "it is " + std::string(what) + ", which pixprep does not read";
}

}  // namespace pixprep
