#include "base/shown_name.hpp"

#include <cstdint>

namespace base {

namespace {

// The length of the UTF-8 sequence at `at` if it is one and prints (not a C1 control), or 0.
std::size_t printable_sequence(std::string_view name, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(name[i]); };
  const std::uint8_t lead = byte(at);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;  // a control character, DEL, or a byte that starts no sequence
  }
  if (at + length > name.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, surrogates and the C1 controls (U+0080..U+009F) are escaped too.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

bool needs_escaping(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = printable_sequence(name, at);
    if (length == 0) return true;
    at += length;
  }
  return false;
}

void append_escape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    case '\'': out += "\\'"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + ((byte >> 6) & 7));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string shown_name(std::string_view name) {
  if (!needs_escaping(name)) return std::string(name);
  // Printable runs in '...'; each run of other bytes (and quotes) in $'...'.
  std::string out;
  bool in_plain = false;
  bool in_escaped = false;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = name[at] == '\'' ? 0 : printable_sequence(name, at);
    if (length > 0) {
      if (in_escaped) out += '\'';
      if (!in_plain) out += '\'';
      in_escaped = false;
      in_plain = true;
      out.append(name.substr(at, length));
      at += length;
    } else {
      if (in_plain) out += '\'';
      if (!in_escaped) out += "$'";
      in_plain = false;
      in_escaped = true;
      append_escape(out, static_cast<std::uint8_t>(name[at]));
      ++at;
    }
  }
  out += '\'';
  return out;
}

}  // namespace base
