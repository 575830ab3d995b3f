# stb_image_write for the page's build, compiled from Debian's libstb-dev header as that
# package's library is built for the native one: the page's PNG writer. It parses no outside
# input; the page has no stb decoder (the browser decodes pictures, pixprep's own readers the
# rest).
set(STB_INCLUDE_DIR "/usr/include/stb" CACHE PATH "stb headers, from Debian's libstb-dev")
if(NOT EXISTS "${STB_INCLUDE_DIR}/stb_image_write.h")
  message(FATAL_ERROR "stb_image_write.h not found in ${STB_INCLUDE_DIR}: install libstb-dev")
endif()
set(STB_SOURCE "${CMAKE_BINARY_DIR}/generated/stb_image_write.c")
file(CONFIGURE OUTPUT "${STB_SOURCE}" CONTENT [[
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
]])
add_library(stb STATIC "${STB_SOURCE}")
# Include it as a system folder: the library's own warnings are not ours.
target_include_directories(stb SYSTEM PUBLIC "${STB_INCLUDE_DIR}")
