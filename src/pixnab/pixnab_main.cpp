// The converter's entry: the command line, the bitmap header into BMPHeader, and a check
// that the file is a bitmap this program can draw, all before graphics starts.
#include <array>
#include <cstdint>
#include <string>

#include "base/exit_status.hpp"
#include "base/shown_name.hpp"
#include "pc/console.hpp"
#include "pc/refusal.hpp"
#include "pixnab/bmp_check.hpp"
#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"
#include "pixnab/pixnab.hpp"

namespace {

void report(const char* name, const std::string& reason) {
  pc::report_refusal("pixnab: " + base::shown_name(name) + ": " + reason);
}

}  // namespace

int pixnab_main(int argc, char** argv) {
  if (argc < 2) {
    pc::dos_puts("No bmp file to display");
    return base::exit_usage;
  }
  const char* name = argv[1];  // further arguments are ignored

  base::Expected<void> drawable;
  {
    base::Expected<pixnab::InputFile> fp = pixnab::InputFile::open(name);
    if (!fp.ok()) {
      report(name, fp.error());
      return base::exit_failure;
    }
    std::array<std::uint8_t, bmp_header_bytes> bytes{};
    const std::size_t got = fp->read(bytes);
    BMPHeader = parse_bmp_header(std::span(bytes).first(got));
    drawable = pixnab::check_drawable(BMPHeader, got, fp->size_bytes());
  }
  if (!drawable.ok()) {
    report(name, drawable.error());
    return base::exit_failure;
  }

  ProcessBMP(name);
  return base::exit_ok;
}
