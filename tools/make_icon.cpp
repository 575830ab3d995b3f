// Writes the programs' icon into an icon theme folder: the SVG and the PNG sizes desktops
// look for. Usage: make_icon THEME_DIR (for instance build/icons/hicolor).
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/host/app_icon.hpp"

namespace {

constexpr const char* icon_name = "pixnab";
// The sizes of the hicolor theme that desktops most often ask for.
constexpr int png_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool write_png(const std::filesystem::path& path, int size) {
  const std::vector<std::uint8_t> rgba = pc::app_icon_rgba(size);
  return stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_icon THEME_DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path theme = argv[1];
  std::error_code error;
  const std::filesystem::path scalable = theme / "scalable" / "apps";
  std::filesystem::create_directories(scalable, error);
  std::ofstream svg(scalable / (std::string(icon_name) + ".svg"), std::ios::binary);
  svg << pc::app_icon_svg();
  svg.close();
  if (!svg) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", (scalable / icon_name).c_str());
    return 1;
  }
  for (const int size : png_sizes) {
    const std::filesystem::path folder = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path png = folder / (std::string(icon_name) + ".png");
    if (!write_png(png, size)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", png.c_str());
      return 1;
    }
  }
  return 0;
}
