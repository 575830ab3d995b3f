// A program's command line on the window host: "--desktop" from the desktop entries taken
// off, a file asked for when the entry was opened without one, the window's title.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/run.hpp"
#include "host/sdl/sdl_host.hpp"

namespace pc {

namespace {
constexpr std::string_view desktop_switch = "--desktop";
}  // namespace

int run_program_in_window(const OpenedFiles& opened, int argc, char** argv,
                          const std::function<int(int, char**)>& program) {
  std::vector<char*> arguments(argv, argv + argc);
  const bool from_desktop = arguments.size() > 1 && arguments[1] == desktop_switch;
  if (from_desktop) arguments.erase(arguments.begin() + 1);

  std::string chosen;
  std::string no_chooser;
  if (from_desktop && arguments.size() < 2) {
    const std::string title = std::string(opened.program) + ": open " + opened.what;
    const std::string filter = std::string(opened.kind) + " | " + opened.patterns;
    if (std::optional<std::string> file = sdl::choose_file(title, filter, no_chooser)) {
      chosen = std::move(*file);
      arguments.push_back(chosen.data());
    }
  }
  const std::string title = arguments.size() > 1 ? std::string(opened.program) + " - " + arguments[1] : opened.program;
  sdl::Host host(title, from_desktop ? sdl::Refusals::in_a_window_too : sdl::Refusals::on_standard_error);
  if (!no_chooser.empty()) {
    // Opened from the menu with no file, and nothing to pick one with: say how to open one.
    const std::string message = std::string(opened.program) + ": no file was named and no file chooser can be shown (" +
                                no_chooser + "). Open " + opened.what + " with " + opened.program +
                                " from the file manager, or run: " + opened.program + " FILE";
    std::fprintf(stderr, "%s\n", message.c_str());
    host.show_refusal(message);
  }
  const int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  return run_on_host(host, [&] { return program(count, arguments.data()); });
}

}  // namespace pc
