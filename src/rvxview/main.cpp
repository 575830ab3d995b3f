// rvxview: show one clip file in a window of the emulated PC.
#include "host/core/run.hpp"
#include "rvxview/rvxview.hpp"

int main(int argc, char** argv) {
  return pc::run_program_in_window({"rvxview", "a clip", "Clip files", "*.rvx *.RVX"}, argc, argv, rvxview_main);
}
