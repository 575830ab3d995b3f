// Turns an 8x16 PSF console font (version 1 or 2, with its Unicode table) into a C++ source
// holding 256 glyphs in the order of the PC's character set (code page 437), so that the
// emulated text screen shows what a DOS program printed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pc/code_page_437.hpp"

namespace {

struct Font {
  std::size_t glyph_bytes = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::map<char32_t, std::size_t> by_code_point;
};

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d.at(at) | (d.at(at + 1) << 8) | (d.at(at + 2) << 16) | (static_cast<std::uint32_t>(d.at(at + 3)) << 24);
}

bool parse_psf1(const std::vector<std::uint8_t>& d, Font& font) {
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) return false;
  const std::uint8_t mode = d[2];
  font.glyph_bytes = d[3];
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  std::size_t at = 4;
  for (std::size_t g = 0; g < count; ++g, at += font.glyph_bytes) {
    if (at + font.glyph_bytes > d.size()) return false;
    font.glyphs.emplace_back(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + font.glyph_bytes));
  }
  if (!(mode & 0x06)) return true;
  for (std::size_t g = 0; g < count && at + 1 < d.size(); ++g) {
    bool in_sequence = false;
    while (at + 1 < d.size()) {
      char32_t u = d[at] | (d[at + 1] << 8);
      at += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) in_sequence = true;
      if (!in_sequence) font.by_code_point.emplace(u, g);
    }
  }
  return true;
}

bool parse_psf2(const std::vector<std::uint8_t>& d, Font& font) {
  if (d.size() < 32 || le32(d, 0) != 0x864AB572) return false;
  const std::uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
  font.glyph_bytes = le32(d, 20);
  std::size_t at = header;
  for (std::size_t g = 0; g < count; ++g, at += font.glyph_bytes) {
    if (at + font.glyph_bytes > d.size()) return false;
    font.glyphs.emplace_back(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + font.glyph_bytes));
  }
  if (!(flags & 1)) return true;
  for (std::size_t g = 0; g < count && at < d.size(); ++g) {
    bool in_sequence = false;
    while (at < d.size()) {
      std::uint8_t b = d[at];
      if (b == 0xFF) { ++at; break; }
      if (b == 0xFE) { in_sequence = true; ++at; continue; }
      char32_t u = 0;
      int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      u = extra == 0 ? b : b & (0x3F >> extra);
      ++at;
      for (int i = 0; i < extra && at < d.size(); ++i) u = (u << 6) | (d[at++] & 0x3F);
      if (!in_sequence) font.by_code_point.emplace(u, g);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_font FONT.psf OUTPUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Font font;
  if (!parse_psf1(data, font) && !parse_psf2(data, font)) {
    std::fprintf(stderr, "embed_font: %s: not a PSF font\n", argv[1]);
    return 1;
  }
  if (font.glyph_bytes != 16) {
    std::fprintf(stderr, "embed_font: %s: glyphs are not 8x16\n", argv[1]);
    return 1;
  }
  std::string out = "// Generated from " + std::string(argv[1]) + " by embed_font; do not edit.\n";
  out += "#include \"pc/text_font.hpp\"\n\nnamespace pc {\n\nconst std::uint8_t text_font_glyphs[256][16] = {\n";
  for (std::size_t c = 0; c < 256; ++c) {
    auto found = font.by_code_point.find(pc::code_page_437[c]);
    std::size_t g = found != font.by_code_point.end() ? found->second : (c < font.glyphs.size() ? c : 0);
    if (c == 0) g = font.by_code_point.count(U' ') ? font.by_code_point[U' '] : 0;
    out += "    {";
    for (std::size_t i = 0; i < 16; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X,", font.glyphs[g][i]);
      out += hex;
    }
    out += "},\n";
  }
  out += "};\n\n}  // namespace pc\n";
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
