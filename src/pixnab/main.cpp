// pixnab: cut rectangular clips out of a 16-colour bitmap, in a window of the emulated PC.
#include "host/core/run.hpp"
#include "pixnab/pixnab.hpp"

int main(int argc, char** argv) {
  return pc::run_program_in_window({"pixnab", "a bitmap", "Bitmaps", "*.bmp *.BMP"}, argc, argv, pixnab_main);
}
