/*
 * Judges a file name by its ending alone and refuses an output name that promises another format
 * than the one written. check_output_name lets standard output through, then asks format_named_by,
 * which searches a constant table of extensions; no file is opened.
 */
#include "pixprep/commands/output_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "pixprep/commands/named_files.hpp"

namespace pixprep {

namespace {

// Extensions, in lower case, and the format each names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> extensions = {{
    {"bmp", "BMP"},
    {"dib", "BMP"},
    {"png", "PNG"},
    {"jpg", "JPEG"},
    {"jpeg", "JPEG"},
    {"jpe", "JPEG"},
    {"jfif", "JPEG"},
    {"gif", "GIF"},
    {"webp", "WebP"},
    {"tif", "TIFF"},
    {"tiff", "TIFF"},
    {"pbm", "PNM"},
    {"pgm", "PNM"},
    {"ppm", "PNM"},
    {"pnm", "PNM"},
    {"pam", "PNM"},
    {"rvx", "clip"},
}};

}  // namespace

std::optional<std::string_view> format_named_by(const std::string& name) {
  // Only the last path component counts, so the dot in "v1.2/photo" starts no extension.
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // A leading dot marks a hidden file, so ".png" has no extension; "photo." has an empty one,
  // which matches no entry.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = base.substr(dot + 1);
  // tolower is undefined for negative values, hence the unsigned char for bytes above 127.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, format] : extensions)
    if (extension == known) return format;
  return std::nullopt;
}

base::Expected<void> check_output_name(const std::string& name, std::string_view format, std::string_view extension) {
  if (is_standard_stream(name)) return {};
  const auto named = format_named_by(name);
  // Formats are compared exactly, so `format` must be spelled as in the table: "bmp" would refuse
  // even "x.bmp".
  if (!named || *named == format) return {};
  const std::string article = *named == "clip" ? "a clip file" : "a " + std::string(*named) + " file";
  return base::Error{name + " names " + article + ", but this writes " +
                     (format == "clip" ? std::string("a clip") : "a " + std::string(format)) + " (name it ." +
                     std::string(extension) + ", or give --force to keep the name)"};
}

}  // namespace pixprep
