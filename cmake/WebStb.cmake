# stb_image and stb_image_write for the page's build, compiled from Debian's libstb-dev headers
# as that package's library is built for the native one.
set(STB_INCLUDE_DIR "/usr/include/stb" CACHE PATH "stb headers, from Debian's libstb-dev")
if(NOT EXISTS "${STB_INCLUDE_DIR}/stb_image.h" OR NOT EXISTS "${STB_INCLUDE_DIR}/stb_image_write.h")
  message(FATAL_ERROR "stb_image.h and stb_image_write.h not found in ${STB_INCLUDE_DIR}: install libstb-dev")
endif()
set(STB_SOURCE "${CMAKE_BINARY_DIR}/generated/stb_implementation.c")
file(CONFIGURE OUTPUT "${STB_SOURCE}" CONTENT [[
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
]])
add_library(stb STATIC "${STB_SOURCE}")
# Include it as a system folder: the library's own warnings are not ours.
target_include_directories(stb SYSTEM PUBLIC "${STB_INCLUDE_DIR}")
