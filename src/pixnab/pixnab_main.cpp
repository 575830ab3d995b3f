// The converter's entry: the command line, the bitmap header into BMPHeader, and a check
// that the file is a bitmap this program can draw, all before graphics starts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/console.hpp"
#include "pc/refusal.hpp"
#include "pixnab/bmp_check.hpp"
#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"
#include "pixnab/pixnab.hpp"

namespace {

constexpr int exit_usage = 2;
constexpr int exit_bad_file = 1;

void report(const char* name, const std::string& reason) {
  pc::report_refusal(std::string("pixnab: ") + name + ": " + reason);
}

}  // namespace

int pixnab_main(int argc, char** argv) {
  if (argc < 2) {
    pc::dos_puts("No bmp file to display");
    return exit_usage;
  }
  const char* name = argv[1];  // further arguments are ignored

  std::optional<std::string> refusal;
  {
    pixnab::InputFile fp(name);
    if (!fp.is_open()) {
      report(name, fp.error());
      return exit_bad_file;
    }
    std::array<std::uint8_t, bmp_header_bytes> bytes{};
    const std::size_t got = fp.read(bytes);
    BMPHeader = parse_bmp_header(std::span(bytes).first(got));
    refusal = pixnab::bmp_refusal(BMPHeader, got, fp.size_bytes());
  }
  if (refusal) {
    report(name, *refusal);
    return exit_bad_file;
  }

  ProcessBMP(name);
  return 0;
}
