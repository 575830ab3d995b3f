// Turns an 8x16 PSF console font (version 1 or 2, with its Unicode table) into a C++ source
// holding 256 glyphs in the order of the PC's character set (code page 437), so that the
// emulated text screen shows what a DOS program printed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.hpp"
#include "base/exit_status.hpp"
#include "files/whole_files.hpp"
#include "pc/code_page_437.hpp"

namespace {

// Far above any 8x16 console font, Unicode table included.
constexpr std::size_t max_font_bytes = std::size_t{1} << 24;

struct Font {
  std::size_t glyph_bytes = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::map<char32_t, std::size_t> by_code_point;
};

// The glyphs of `count` glyph_bytes each, where the cursor stands.
bool read_glyphs(base::ByteReader& in, std::size_t count, Font& font) {
  for (std::size_t g = 0; g < count; ++g) {
    const auto glyph = in.bytes(font.glyph_bytes);
    if (!glyph.ok()) return false;
    font.glyphs.emplace_back(glyph->begin(), glyph->end());
  }
  return true;
}

bool parse_psf1(const std::vector<std::uint8_t>& d, Font& font) {
  base::ByteReader in(d);
  std::uint16_t magic = 0;
  std::uint8_t mode = 0, glyph_bytes = 0;
  if (!in.read_fields(magic, mode, glyph_bytes).ok() || magic != 0x0436) return false;
  font.glyph_bytes = glyph_bytes;
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  if (!read_glyphs(in, count, font)) return false;
  if (!(mode & 0x06)) return true;
  // Per glyph, 16-bit code points up to FFFFh; sequences after FFFEh are not single characters.
  for (std::size_t g = 0; g < count && in.remaining() >= 2; ++g) {
    bool in_sequence = false;
    for (auto word = in.u16(); word.ok(); word = in.u16()) {
      const char32_t u = *word;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) in_sequence = true;
      if (!in_sequence) font.by_code_point.emplace(u, g);
    }
  }
  return true;
}

bool parse_psf2(const std::vector<std::uint8_t>& d, Font& font) {
  base::ByteReader header(d);
  std::uint32_t magic = 0, version = 0, header_bytes = 0, flags = 0, count = 0, glyph_bytes = 0, height = 0, width = 0;
  if (!header.read_fields(magic, version, header_bytes, flags, count, glyph_bytes, height, width).ok() ||
      magic != 0x864AB572)
    return false;
  font.glyph_bytes = glyph_bytes;
  base::ByteReader in(d);
  if (!in.skip(header_bytes).ok() || !read_glyphs(in, count, font)) return false;
  if (!(flags & 1)) return true;
  // Per glyph, UTF-8 characters up to FFh; sequences after FEh are not single characters.
  for (std::size_t g = 0; g < count && in.remaining() > 0; ++g) {
    bool in_sequence = false;
    for (auto next = in.u8(); next.ok(); next = in.u8()) {
      const std::uint8_t b = *next;
      if (b == 0xFF) break;
      if (b == 0xFE) {
        in_sequence = true;
        continue;
      }
      const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      char32_t u = extra == 0 ? b : b & (0x3F >> extra);
      for (int i = 0; i < extra; ++i) {
        const auto more = in.u8();
        if (!more.ok()) break;
        u = (u << 6) | (*more & 0x3F);
      }
      if (!in_sequence) font.by_code_point.emplace(u, g);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_font FONT.psf OUTPUT.cpp\n");
    return base::exit_usage;
  }
  const auto data = files::read_whole_file(argv[1], max_font_bytes, files::Accept::regular_files);
  if (!data.ok()) {
    std::fprintf(stderr, "embed_font: %s: %s\n", argv[1], data.error().c_str());
    return base::exit_failure;
  }
  Font font;
  if (!parse_psf1(*data, font) && !parse_psf2(*data, font)) {
    std::fprintf(stderr, "embed_font: %s: not a PSF font\n", argv[1]);
    return base::exit_failure;
  }
  if (font.glyph_bytes != 16) {
    std::fprintf(stderr, "embed_font: %s: glyphs are not 8x16\n", argv[1]);
    return base::exit_failure;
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
  const auto text = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
  if (const base::Expected<void> written = files::replace_file(argv[2], {text}); !written.ok()) {
    std::fprintf(stderr, "embed_font: %s: %s\n", argv[2], written.error().c_str());
    return base::exit_failure;
  }
  return base::exit_ok;
}
