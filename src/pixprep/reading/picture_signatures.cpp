/*
 * Tells picture formats apart by comparing fixed signatures with a file's bytes.
 */
#include "pixprep/reading/picture_signatures.hpp"

#include <cstring>
#include <string_view>

namespace pixprep {

namespace {

bool holds_at(std::span<const std::uint8_t> file, std::size_t at, std::string_view bytes) {
  // The length is tested first, so a file shorter than the signature is never read past its end.
  return file.size() >= at + bytes.size() && std::memcmp(file.data() + at, bytes.data(), bytes.size()) == 0;
}

}  // namespace

bool looks_like_jpeg(std::span<const std::uint8_t> file) { return holds_at(file, 0, "\xFF\xD8\xFF"); }

bool looks_like_png(std::span<const std::uint8_t> file) { return holds_at(file, 0, "\x89PNG\r\n\x1A\n"); }

bool looks_like_gif(std::span<const std::uint8_t> file) {
  return holds_at(file, 0, "GIF87a") || holds_at(file, 0, "GIF89a");
}

bool looks_like_webp(std::span<const std::uint8_t> file) {
  // Bytes 4 to 7 hold the RIFF length, which varies and is not compared.
  return holds_at(file, 0, "RIFF") && holds_at(file, 8, "WEBP");
}

bool looks_like_tiff(std::span<const std::uint8_t> file) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes; as plain C strings these would end at them, and "MM" alone
  // would match.
  return holds_at(file, 0, "II\x2A\0"sv) || holds_at(file, 0, "MM\0\x2A"sv);
}

}  // namespace pixprep
