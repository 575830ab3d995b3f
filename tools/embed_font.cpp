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

namespace {

// Code page 437 to Unicode.
constexpr std::array<char32_t, 256> cp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
    auto found = font.by_code_point.find(cp437[c]);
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
