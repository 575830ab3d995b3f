// Placeholder: replaced when the viewer lands.
#include <cstdio>

#include "rvxview/rvxview.hpp"

int rvxview_main(int, char**) {
  std::fputs("rvxview: not built yet\n", stderr);
  return 1;
}
