// Graphics start-up, the drawing passes and the main loop around region selection. The
// picture is never kept in memory: every pass draws it again from the file, which stays open
// for the whole run.
#include <cstdint>
#include <cstdio>

#include "base/exit_status.hpp"
#include "base/shown_name.hpp"
#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "pc/console.hpp"
#include "pc/halt.hpp"
#include "pixnab/bitmap_drawing.hpp"
#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"
#include "pixnab/pixnab.hpp"

namespace {

// Graphics mode from a successful start to its close, also when the run ends early (the
// window closed during a selection).
class GraphicsSession {
 public:
  GraphicsSession() = default;
  GraphicsSession(const GraphicsSession&) = delete;
  GraphicsSession& operator=(const GraphicsSession&) = delete;
  ~GraphicsSession() { close(); }

  void close() {
    if (open_) closegraph();
    open_ = false;
  }

 private:
  bool open_ = true;
};

// The start-up report of a failed graphics start; the program ends after one key.
[[noreturn]] void halt_on_graphics_failure(std::int16_t error) {
  pc::dos_printf("InitGraph> %s\n", grapherrormsg(error));
  pc::dos_printf("InitGraph> Press any key to halt.");
  pc::dos_getch();
  throw pc::Halt{base::exit_failure};
}

}  // namespace

void ProcessBMP(const char* BMPFile) {
  std::int16_t gdriver = graphics_driver_vga;
  std::int16_t gmode = graphics_mode_vga_medium;
  std::int16_t escape = 1;
  const palettetype pal = fixed_display_palette;

  // Opened before graphics, so that a failure is reported on the terminal.
  base::Expected<pixnab::InputFile> Fn = pixnab::InputFile::open(BMPFile);
  if (!Fn.ok()) {
    pixnab::refuse_bitmap(BMPFile, Fn.error());
    throw pc::Halt{base::exit_failure};
  }

  registerfarbgidriver(&EGAVGA_driver_far);
  initgraph(&gdriver, &gmode, "");
  if (const std::int16_t error = graphresult(); error != graphics_ok) halt_on_graphics_failure(error);
  GraphicsSession graphics;

  setviewport(0, 0, static_cast<std::int16_t>(getmaxx() - selection_margin),
              static_cast<std::int16_t>(getmaxy() - selection_margin), 1);
  cleardevice();
  pixnab::BitmapDrawing drawing(pixnab::bitmap_extent(BMPHeader, getmaxx(), getmaxy()));

  bool warned = false;  // of missing pixel data: once per run, though every pass meets it
  do {
    cleardevice();
    setallpalette(&pal);
    if (drawing.draw(Fn.value()) && !warned) {
      std::fprintf(stderr, "pixnab: %s: warning: the pixel data ends early; the missing pixels are drawn in colour 0\n",
                   base::shown_name(BMPFile).c_str());
      warned = true;
    }
    savebgi(&escape);
  } while (escape != 0);

  graphics.close();
}  // Fn is closed here, after graphics
