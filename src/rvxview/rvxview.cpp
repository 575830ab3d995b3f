// rvxview: reads one clip file whole, starts the display's best 16-colour mode, sets the
// fixed display palette, draws the clip at the top-left corner and waits for a key.
//
// A clip file it cannot trust is refused before graphics starts (the reader checks every
// length against the bytes really read), so a damaged file never shows as noise; a graphics
// start that failed is reported, since waiting for a key in front of nothing would look like
// success.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/shown_name.hpp"
#include "graphics/clip_file.hpp"
#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "pc/console.hpp"
#include "pc/refusal.hpp"
#include "rvxview/rvxview.hpp"

namespace {

// The directory the library is told to look for its driver file in; this library has its
// driver built in and does not look.
constexpr const char* driver_directory = "d:\\tc\\";

void report(const std::string& text) { pc::report_refusal("rvxview: " + text); }

}  // namespace

int rvxview_main(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) {
    std::fputs("usage: rvxview CLIPFILE\n", stderr);
    return base::exit_usage;
  }
  // Only the first argument counts; the name is opened exactly as given.
  const std::string name = argv[1];

  std::int16_t graphdriver = graphics_detect;
  std::int16_t graphmode = 0;
  palettetype palette = fixed_display_palette;

  // The file is opened, read whole and closed here, before graphics starts. The block's
  // buffer is freed when `clip` goes out of scope, however the run ends.
  const base::Expected<std::vector<std::uint8_t>> clip = clip::read_clip_file(name);
  if (!clip.ok()) {
    report(base::shown_name(name) + ": " + clip.error());
    return base::exit_failure;
  }

  initgraph(&graphdriver, &graphmode, driver_directory);
  if (const std::int16_t error = graphresult(); error != graphics_ok) {
    report(std::string("cannot start graphics: ") + grapherrormsg(error));
    return base::exit_failure;
  }
  setallpalette(&palette);
  putimage(0, 0, clip.value(), put_copy);
  pc::dos_getch();
  closegraph();
  return base::exit_ok;
}
