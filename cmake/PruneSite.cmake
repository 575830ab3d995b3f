# Removes from the site folder what the build no longer puts there (a page file since removed
# or renamed), so that the folder holds the page as it is now.
# cmake -DSITE_DIR=FOLDER -DSITE_FILES=FILE|FILE... -P PruneSite.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" SITE_FILES "${SITE_FILES}")
file(GLOB present "${SITE_DIR}/*")
foreach(file ${present})
  if(NOT file IN_LIST SITE_FILES)
    message(STATUS "Removing ${file}: no longer part of the page")
    file(REMOVE_RECURSE "${file}")
  endif()
endforeach()
