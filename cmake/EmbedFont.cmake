# Finds the PSF console font and turns it into a C++ source at build time.
set(TEXT_FONT_PSF "/usr/share/consolefonts/Uni2-VGA16.psf.gz" CACHE FILEPATH
    "8x16 PSF font (gzip) for the emulated text screen, from Debian's console-setup-linux")
if(NOT EXISTS "${TEXT_FONT_PSF}")
  message(FATAL_ERROR "Text font ${TEXT_FONT_PSF} not found: install console-setup-linux")
endif()
set(FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/text_font_data.cpp")
add_custom_command(
  OUTPUT "${FONT_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND sh -c "gzip -dc '${TEXT_FONT_PSF}' > '${CMAKE_BINARY_DIR}/generated/text_font.psf'"
  COMMAND embed_font "${CMAKE_BINARY_DIR}/generated/text_font.psf" "${FONT_SOURCE}"
  DEPENDS "${TEXT_FONT_PSF}" embed_font
  COMMENT "Embedding the text-mode font"
  VERBATIM)
