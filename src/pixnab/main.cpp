// pixnab: cut rectangular clips out of a 16-colour bitmap, in a window of the emulated PC.
#include <string>

#include "host/core/run.hpp"
#include "pixnab/pixnab.hpp"

int main(int argc, char** argv) {
  const std::string title = argc > 1 ? std::string("pixnab - ") + argv[1] : std::string("pixnab");
  return pc::run_in_window(title, [&] { return pixnab_main(argc, argv); });
}
