# The web page: pixnab, rvxview and pixprep's conversions linked to WebAssembly with the page's
# host into programs.js and programs.wasm, and the site folder, ${CMAKE_BINARY_DIR}/site, with
# them beside the page's own files.
find_program(WASM_DIS wasm-dis REQUIRED)
find_program(WASM_OPT wasm-opt REQUIRED)
find_program(PYTHON3 python3 REQUIRED)

file(GLOB HOST_WEB_SOURCES CONFIGURE_DEPENDS src/host/web/*.cpp)
add_library(host_web OBJECT ${HOST_WEB_SOURCES})
target_link_libraries(host_web PUBLIC pixnab_core rvxview_core pixprep_core host_core)

set(WEB_BROWSER_LIBRARY "${CMAKE_SOURCE_DIR}/src/host/web/web_browser.js")
# The imports a program sleeps in: the host's two, and those of emcc's own list the programs
# import.
set(HOST_SLEEPS pc_web_wait pc_web_sleep)
set(SLEEPING_IMPORTS ${HOST_SLEEPS} emscripten_sleep fd_sync)
list(JOIN HOST_SLEEPS "," HOST_SLEEPS_LIST)
# The linker's names are left out: the optimizer then knows each function by its index, a name
# the Asyncify list can hold as it is (see scripts/asyncify_only.py).
set(PROGRAMS_LINK_OPTIONS
  "SHELL:--js-library ${WEB_BROWSER_LIBRARY}" -Wl,--strip-all
  -sASYNCIFY -sASYNCIFY_IMPORTS=${HOST_SLEEPS_LIST} -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sMODULARIZE -sEXPORT_NAME=createPrograms
  -sEXPORTED_FUNCTIONS=_web_pixnab,_web_rvxview,_web_picture_to_bmp,_web_clip_to_png,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,stringToUTF8,lengthBytesUTF8
  --no-entry --profiling-funcs)

function(add_programs target)
  add_executable(${target} $<TARGET_OBJECTS:host_web>)
  target_link_libraries(${target} PRIVATE host_web)
  target_link_options(${target} PRIVATE ${PROGRAMS_LINK_OPTIONS} ${ARGN})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${WEB_BROWSER_LIBRARY}")
endfunction()

# Asyncify instruments only the functions that can reach a sleep. A first link, its only-list
# naming nothing, gives the module as Asyncify sees it; scripts/asyncify_only.py follows its
# calls (indirect ones by signature) to list those functions, and the second link uses that
# list. Left to itself Asyncify would instrument nearly every function, which makes the module
# larger and every call in it slower.
set(ASYNCIFY_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/asyncify_only.py")
set(ASYNCIFY_LIST "${CMAKE_BINARY_DIR}/asyncify-only.txt")
add_programs(programs_probe -sASYNCIFY_ONLY=no_function_is_named_so)
add_custom_command(
  OUTPUT "${ASYNCIFY_LIST}"
  COMMAND ${WASM_DIS} "$<TARGET_FILE_DIR:programs_probe>/programs_probe.wasm" -o "${CMAKE_BINARY_DIR}/programs_probe.wat"
  COMMAND ${PYTHON3} "${ASYNCIFY_SCRIPT}" list "${CMAKE_BINARY_DIR}/programs_probe.wat" "${ASYNCIFY_LIST}" ${SLEEPING_IMPORTS}
  DEPENDS programs_probe "${ASYNCIFY_SCRIPT}"
  COMMENT "Listing the functions that can reach a sleep"
  VERBATIM)
add_custom_target(asyncify_list DEPENDS "${ASYNCIFY_LIST}")

add_programs(programs "-sASYNCIFY_ONLY=@${ASYNCIFY_LIST}")
add_dependencies(programs asyncify_list)
set_property(TARGET programs APPEND PROPERTY LINK_DEPENDS "${ASYNCIFY_LIST}")

# The site. The linked module is checked first: every function that can reach a sleep must be
# instrumented, or the programs would fail the first time they slept there. Its names then go.
set(SITE_DIR "${CMAKE_BINARY_DIR}/site")
add_custom_command(
  OUTPUT "${SITE_DIR}/programs.wasm" "${SITE_DIR}/programs.js"
  COMMAND ${WASM_DIS} "$<TARGET_FILE_DIR:programs>/programs.wasm" -o "${CMAKE_BINARY_DIR}/programs.wat"
  COMMAND ${PYTHON3} "${ASYNCIFY_SCRIPT}" check "${CMAKE_BINARY_DIR}/programs.wat" ${SLEEPING_IMPORTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SITE_DIR}"
  COMMAND ${WASM_OPT} "$<TARGET_FILE_DIR:programs>/programs.wasm" --strip-debug -o "${SITE_DIR}/programs.wasm"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:programs>" "${SITE_DIR}/programs.js"
  DEPENDS programs "${ASYNCIFY_SCRIPT}"
  COMMENT "Checking the programs' Asyncify instrumentation and putting them in the site"
  VERBATIM)
# The page's tables of the headers' enumerations, so that nothing is kept in step by hand.
set(PAGE_TABLES_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/page_tables.py")
set(PAGE_TABLES_HEADERS "${CMAKE_SOURCE_DIR}/src/host/web/web_browser.hpp" "${CMAKE_SOURCE_DIR}/src/pc/keyboard.hpp")
set(PAGE_GENERATED_DIR "${CMAKE_BINARY_DIR}/page")
add_custom_command(
  OUTPUT "${PAGE_GENERATED_DIR}/page_tables.js"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PAGE_GENERATED_DIR}"
  COMMAND ${PYTHON3} "${PAGE_TABLES_SCRIPT}" "${PAGE_GENERATED_DIR}/page_tables.js"
          "${CMAKE_SOURCE_DIR}/src/host/web/web_browser.hpp=PageEvent,ControlKey,PageButton,EventWord,PageStateWord"
          "${CMAKE_SOURCE_DIR}/src/pc/keyboard.hpp=ExtendedKey,KeyBlock,KeyShift"
  DEPENDS "${PAGE_TABLES_SCRIPT}" ${PAGE_TABLES_HEADERS}
  COMMENT "Making the page's tables from the C++ headers"
  VERBATIM)

# The page's modules, from main.js on, go out joined as one, page.js, which index.html loads:
# one script to fetch, not one per import. Every page file goes into the site as well, and
# the tables beside them, for any other entry point (compile.js is a plain script of its own,
# run at the top of the page's head).
set(PAGE_DIR "${CMAKE_SOURCE_DIR}/src/host/web/page")
set(BUNDLE_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/bundle_page.py")
file(GLOB PAGE_FILES CONFIGURE_DEPENDS "${PAGE_DIR}/*")
list(FILTER PAGE_FILES EXCLUDE REGEX "/page\\.js$")
add_custom_command(
  OUTPUT "${SITE_DIR}/page.js"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SITE_DIR}"
  COMMAND ${PYTHON3} "${BUNDLE_SCRIPT}" "${PAGE_DIR}/main.js" "${SITE_DIR}/page.js" "${PAGE_GENERATED_DIR}"
  DEPENDS "${BUNDLE_SCRIPT}" ${PAGE_FILES} "${PAGE_GENERATED_DIR}/page_tables.js"
  COMMENT "Joining the page's modules"
  VERBATIM)
set(SITE_FILES "${SITE_DIR}/programs.wasm" "${SITE_DIR}/programs.js" "${SITE_DIR}/page.js")
foreach(file ${PAGE_FILES} "${PAGE_GENERATED_DIR}/page_tables.js")
  get_filename_component(name "${file}" NAME)
  add_custom_command(
    OUTPUT "${SITE_DIR}/${name}"
    COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${SITE_DIR}/${name}"
    DEPENDS "${file}"
    VERBATIM)
  list(APPEND SITE_FILES "${SITE_DIR}/${name}")
endforeach()
list(JOIN SITE_FILES "|" SITE_FILES_ARGUMENT)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} "-DSITE_DIR=${SITE_DIR}" "-DSITE_FILES=${SITE_FILES_ARGUMENT}" -P "${CMAKE_SOURCE_DIR}/cmake/PruneSite.cmake"
  DEPENDS ${SITE_FILES}
  VERBATIM)
