# Writes the web page's zip: every file of the built page folder, whatever their names and
# folders, with the README and the license, in one folder named after the zip, ready for any
# static host. Without a built page it says so and writes nothing.
# Usage: cmake -D PAGE_DIR=build-web -D README=README.md -D LICENSE=LICENSE
#              -D ZIP=dir/morvane-<version>-web.zip -P web-zip.cmake
foreach(input PAGE_DIR README LICENSE ZIP)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "web-zip: ${input} is not given")
  endif()
endforeach()

if(NOT EXISTS ${PAGE_DIR})
  message(STATUS "web-zip: no web page at ${PAGE_DIR}; no zip")
  file(REMOVE ${ZIP})
  return()
endif()

if(NOT EXISTS ${PAGE_DIR}/index.html)
  message(FATAL_ERROR "web-zip: ${PAGE_DIR} has no index.html")
endif()
# The page's program: at least one WebAssembly module, each starting with "\0asm".
file(GLOB_RECURSE modules ${PAGE_DIR}/*.wasm)
if(NOT modules)
  message(FATAL_ERROR "web-zip: ${PAGE_DIR} has no .wasm")
endif()
foreach(module IN LISTS modules)
  file(READ ${module} wasm_magic LIMIT 4 HEX)
  if(NOT wasm_magic STREQUAL "0061736d")
    message(FATAL_ERROR "web-zip: ${module} is not a WebAssembly module")
  endif()
endforeach()

get_filename_component(page_dir ${PAGE_DIR} ABSOLUTE)
file(GLOB_RECURSE page_files RELATIVE ${page_dir} ${page_dir}/*)
set(zip_contents "")
foreach(name IN LISTS page_files)
  list(APPEND zip_contents ${page_dir}/${name} ${name})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/zip-folder.cmake)
zip_folder(${ZIP} ${zip_contents} ${README} README.md ${LICENSE} LICENSE)
message(STATUS "web-zip: wrote ${ZIP}")
