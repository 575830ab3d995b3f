// The programs as the web page runs them: pixnab and rvxview on the page's host, as their
// native mains run them in the window, and pixprep's conversions, each called by the page's
// script with file names in the page's in-memory file system. Each returns the exit status;
// messages go to standard error, which the page shows.
#include <emscripten.h>

#include <iostream>
#include <string>
#include <vector>

#include "graphics/library_reset.hpp"
#include "host/core/run.hpp"
#include "pixnab/pixnab.hpp"
#include "pixprep/command_line.hpp"
#include "rvxview/rvxview.hpp"

namespace {

using ProgramMain = int (*)(int, char**);

// Each run starts with the graphics library as a freshly started program finds it.
int run_program(const char* program, const char* file, ProgramMain program_main) {
  std::string name = program;
  std::string argument = file;
  char* argv[] = {name.data(), argument.data(), nullptr};
  graphics_library_reset();
  const int status = pc::run_in_page(name + " - " + argument, [&] { return program_main(2, argv); });
  std::cerr.flush();
  return status;
}

int run_pixprep(std::vector<std::string> arguments) {
  const int status = pixprep::run_command_line(arguments, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  return status;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_pixnab(const char* bitmap) { return run_program("pixnab", bitmap, pixnab_main); }

EMSCRIPTEN_KEEPALIVE int web_rvxview(const char* clip) { return run_program("rvxview", clip, rvxview_main); }

// Any picture to a bitmap pixnab draws, fitted to its screen; `method` is one of --dither's
// (dbs, fs, none), which pixprep checks as it checks the command line.
EMSCRIPTEN_KEEPALIVE int web_picture_to_bmp(const char* picture, const char* bitmap, const char* method) {
  std::vector<std::string> arguments{"bmp", "--fit", std::string("--dither=") + method};
  arguments.insert(arguments.end(), {"--", picture, bitmap});
  return run_pixprep(std::move(arguments));
}

// A clip to a PNG in the display colours, for its preview.
EMSCRIPTEN_KEEPALIVE int web_clip_to_png(const char* clip, const char* png) {
  return run_pixprep({"png", "--", clip, png});
}

}
