# The web page: pixnab and rvxview linked to WebAssembly with the page's host into programs.js
# and programs.wasm, pixprep's conversions into a module of their own for the page's worker,
# pixprep.js and pixprep.wasm, and the site folder, ${CMAKE_BINARY_DIR}/site, with them beside
# the page's own files.
find_program(WASM_DIS wasm-dis REQUIRED)
find_program(WASM_OPT wasm-opt REQUIRED)
find_program(PYTHON3 python3 REQUIRED)

file(GLOB HOST_WEB_SOURCES CONFIGURE_DEPENDS src/host/web/*.cpp)
add_library(host_web OBJECT ${HOST_WEB_SOURCES})
# pixprep's display colours only: the page compares a bitmap's colour table with them.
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
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sINCOMING_MODULE_JS_API=print,printErr,instantiateWasm -sMODULARIZE -sEXPORT_NAME=createPrograms
  -sEXPORTED_FUNCTIONS=_web_pixnab,_web_rvxview,_web_display_table,_web_text_screen,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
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

# pixprep's conversions for the page's worker: no program, no host, nothing that sleeps, so no
# Asyncify; bytes in and out, so no file system in its loader.
add_executable(page_pixprep src/host/web/worker/pixprep_calls.cpp)
set_target_properties(page_pixprep PROPERTIES OUTPUT_NAME pixprep)
target_link_libraries(page_pixprep PRIVATE pixprep_core)
target_link_options(page_pixprep PRIVATE
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=worker -sINCOMING_MODULE_JS_API=print,printErr,instantiateWasm -sMODULARIZE
  -sEXPORT_NAME=createPixprep
  -sEXPORTED_FUNCTIONS=_web_clip_to_png,_web_fit_size,_web_rgba_to_bmp,_web_file_to_bmp,_web_has_own_palette,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8 -sFILESYSTEM=0
  --no-entry)

# The programs' loader and the page's joined script are the scripts the first picture waits
# for: they carry V8's compile hint (cmake/CompileHint.cmake), which brings the programs'
# readiness and the first picture earlier (bench/README.md, "The first picture, committed").
set(COMPILE_HINT_SCRIPT "${CMAKE_SOURCE_DIR}/cmake/CompileHint.cmake")
set(COMPILE_HINT_LINE "//# allFunctionsCalledOnLoad")
# The site. The linked module is checked first: every function that can reach a sleep must be
# instrumented, or the programs would fail the first time they slept there. Its names then go.
set(SITE_DIR "${CMAKE_BINARY_DIR}/site")
add_custom_command(
  OUTPUT "${SITE_DIR}/programs.wasm" "${SITE_DIR}/programs.js"
  COMMAND ${WASM_DIS} "$<TARGET_FILE_DIR:programs>/programs.wasm" -o "${CMAKE_BINARY_DIR}/programs.wat"
  COMMAND ${PYTHON3} "${ASYNCIFY_SCRIPT}" check "${CMAKE_BINARY_DIR}/programs.wat" ${SLEEPING_IMPORTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SITE_DIR}"
  COMMAND ${WASM_OPT} "$<TARGET_FILE_DIR:programs>/programs.wasm" --strip-debug -o "${SITE_DIR}/programs.wasm"
  COMMAND ${CMAKE_COMMAND} "-DIN=$<TARGET_FILE:programs>" "-DOUT=${SITE_DIR}/programs.js"
          "-DHINT=${COMPILE_HINT_LINE}" -P "${COMPILE_HINT_SCRIPT}"
  DEPENDS programs "${ASYNCIFY_SCRIPT}" "${COMPILE_HINT_SCRIPT}"
  COMMENT "Checking the programs' Asyncify instrumentation and putting them in the site"
  VERBATIM)
add_custom_command(
  OUTPUT "${SITE_DIR}/pixprep.wasm" "${SITE_DIR}/pixprep.js"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SITE_DIR}"
  COMMAND ${WASM_OPT} "$<TARGET_FILE_DIR:page_pixprep>/pixprep.wasm" --strip-debug -o "${SITE_DIR}/pixprep.wasm"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:page_pixprep>" "${SITE_DIR}/pixprep.js"
  DEPENDS page_pixprep
  COMMENT "Putting pixprep's conversions in the site"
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

# Every page file goes into the site, and the tables beside them, for any entry point of its
# own (a worker, the service worker; compile.js is a plain script run at the top of the
# page's head). The modules from main.js on also go out joined by esbuild as one, page.js,
# which index.html loads: one script to fetch, not one per import.
find_program(ESBUILD esbuild REQUIRED)
# The zip writer is put in the site after this (scripts/finish_page.sh) and loaded only when
# needed.
set(PAGE_DIR "${CMAKE_SOURCE_DIR}/src/host/web/page")
file(GLOB PAGE_FILES CONFIGURE_DEPENDS "${PAGE_DIR}/*")
list(FILTER PAGE_FILES EXCLUDE REGEX "/page\\.js$")
set(SITE_FILES "${SITE_DIR}/programs.wasm" "${SITE_DIR}/programs.js" "${SITE_DIR}/pixprep.wasm" "${SITE_DIR}/pixprep.js"
  "${SITE_DIR}/page.js")
set(SITE_COPIES)
foreach(file ${PAGE_FILES} "${PAGE_GENERATED_DIR}/page_tables.js")
  get_filename_component(name "${file}" NAME)
  add_custom_command(
    OUTPUT "${SITE_DIR}/${name}"
    COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${SITE_DIR}/${name}"
    DEPENDS "${file}"
    VERBATIM)
  list(APPEND SITE_COPIES "${SITE_DIR}/${name}")
endforeach()
list(APPEND SITE_FILES ${SITE_COPIES})
add_custom_command(
  OUTPUT "${SITE_DIR}/page.js"
  COMMAND ${ESBUILD} "${SITE_DIR}/main.js" --bundle --format=esm --log-level=warning --external:./fflate.js
          "--banner:js=${COMPILE_HINT_LINE}" "--outfile=${SITE_DIR}/page.js"
  DEPENDS ${SITE_COPIES}
  COMMENT "Joining the page's modules"
  VERBATIM)
# What scripts/finish_page.sh adds to the site is part of it too.
set(FINISHED_FILES icon.svg icon-192.png icon-512.png fflate.js)
list(TRANSFORM FINISHED_FILES PREPEND "${SITE_DIR}/")
list(JOIN SITE_FILES "|" SITE_FILES_ARGUMENT)
list(JOIN FINISHED_FILES "|" FINISHED_FILES_ARGUMENT)
string(APPEND SITE_FILES_ARGUMENT "|${FINISHED_FILES_ARGUMENT}")
# Then, each time, what makes the site keep and travel (scripts/finish_page.sh): the icon in
# the manifest's sizes, the zip writer, the service worker's list of this build's files, and
# the whole page in one file.
set(ONE_FILE_PAGE "${CMAKE_BINARY_DIR}/pixnab.html")
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} "-DSITE_DIR=${SITE_DIR}" "-DSITE_FILES=${SITE_FILES_ARGUMENT}" -P "${CMAKE_SOURCE_DIR}/cmake/PruneSite.cmake"
  COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/finish_page.sh" "${ICON_THEME_DIR}" "${SITE_DIR}" "${CMAKE_BINARY_DIR}" "${ONE_FILE_PAGE}"
  DEPENDS ${SITE_FILES}
  BYPRODUCTS "${ONE_FILE_PAGE}"
  COMMENT "Making the page keep and travel"
  VERBATIM)
add_dependencies(site icons)
