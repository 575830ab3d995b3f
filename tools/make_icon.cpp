// Writes the programs' icon into an icon theme folder: the SVG and the PNG sizes desktops
// look for, as the programs' icon (apps/pixnab) and as the clip file type's
// (mimetypes/application-x-rvx-clip: a clip is a piece of such a picture).
// Usage: make_icon THEME_DIR (for instance build/icons/hicolor).
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/expected.hpp"
#include "files/whole_files.hpp"
#include "host/core/app_icon.hpp"

namespace {

// (context folder, icon name) of each icon the one picture stands for.
struct Role {
  const char* context;
  const char* name;
};
constexpr Role roles[] = {{"apps", "pixnab"}, {"mimetypes", "application-x-rvx-clip"}};
// The sizes of the hicolor theme that desktops most often ask for.
constexpr int png_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The icon at `size` x `size` pixels as a PNG file's bytes.
base::Expected<std::vector<std::uint8_t>> icon_png(int size) {
  const std::vector<std::uint8_t> rgba = pc::app_icon_rgba(size);
  std::vector<std::uint8_t> png;
  if (!stbi_write_png_to_func(append, &png, size, size, 4, rgba.data(), size * 4)) return base::Error{"the PNG encoder failed"};
  return png;
}

// Writes the icon file into `folder`, made first if need be; false, with the reason told, if
// it could not be written.
bool write_icon(const std::filesystem::path& folder, const char* icon_name, const std::string& extension,
                std::span<const std::uint8_t> bytes) {
  std::error_code ignored;  // a folder that could not be made shows as the write's failure
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / (std::string(icon_name) + extension);
  const base::Expected<void> written = files::replace_file(path.string(), {bytes});
  if (!written.ok()) std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path.c_str(), written.error().c_str());
  return written.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_icon THEME_DIR\n", stderr);
    return base::exit_usage;
  }
  const std::filesystem::path theme = argv[1];
  const std::string svg = pc::app_icon_svg();
  const std::span svg_bytes{reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()};
  for (const Role& role : roles)
    if (!write_icon(theme / "scalable" / role.context, role.name, ".svg", svg_bytes)) return base::exit_failure;
  for (const int size : png_sizes) {
    const base::Expected<std::vector<std::uint8_t>> png = icon_png(size);
    if (!png.ok()) {
      std::fprintf(stderr, "make_icon: %s\n", png.error().c_str());
      return base::exit_failure;
    }
    const std::filesystem::path folder = theme / (std::to_string(size) + "x" + std::to_string(size));
    for (const Role& role : roles)
      if (!write_icon(folder / role.context, role.name, ".png", png.value())) return base::exit_failure;
  }
  return base::exit_ok;
}
