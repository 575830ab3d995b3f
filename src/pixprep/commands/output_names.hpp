#pragma once
// What an output's name says it holds. A name ending in another format's extension (a BMP
// written to "photo.jpg", a PNG to "face.rvx") would mislead every program that opens it by
// its name, so it is refused unless the user insists.
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace pixprep {

// The format a file name's extension names ("JPEG" for "x.JPG"), of those pixprep knows;
// nothing for a name without an extension or with one it does not know.
std::optional<std::string_view> format_named_by(const std::string& name);

// Done when `name` may hold a file of `format` ("BMP", "PNG", "clip"): its extension names
// that format, no format pixprep knows, or it is standard output; else why not, naming
// `extension`, the one to use.
base::Expected<void> check_output_name(const std::string& name, std::string_view format, std::string_view extension);

}  // namespace pixprep
