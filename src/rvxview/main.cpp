// rvxview: show one clip file in a window of the emulated PC.
#include <string>

#include "host/core/run.hpp"
#include "rvxview/rvxview.hpp"

int main(int argc, char** argv) {
  const std::string title = argc > 1 ? std::string("rvxview - ") + argv[1] : std::string("rvxview");
  return pc::run_in_window(title, [&] { return rvxview_main(argc, argv); });
}
