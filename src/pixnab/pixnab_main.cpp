// Placeholder: replaced when the converter lands.
#include <cstdio>

#include "pixnab/pixnab.hpp"

int pixnab_main(int, char**) {
  std::fputs("pixnab: not built yet\n", stderr);
  return 1;
}
