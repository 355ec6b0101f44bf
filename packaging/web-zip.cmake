# Writes the web page's zip: the page and what it loads (index.html, morvane.js, morvane.wasm),
# the README and the license, in one folder named after the zip, ready for any static host.
# Without a built page it says so and writes nothing.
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

set(page_files index.html morvane.js morvane.wasm)
foreach(name IN LISTS page_files)
  if(NOT EXISTS ${PAGE_DIR}/${name})
    message(FATAL_ERROR "web-zip: ${PAGE_DIR} has no ${name}")
  endif()
endforeach()
# A WebAssembly module starts with "\0asm".
file(READ ${PAGE_DIR}/morvane.wasm wasm_magic LIMIT 4 HEX)
if(NOT wasm_magic STREQUAL "0061736d")
  message(FATAL_ERROR "web-zip: ${PAGE_DIR}/morvane.wasm is not a WebAssembly module")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/zip-folder.cmake)
zip_folder(${ZIP} ${PAGE_DIR}/index.html index.html ${PAGE_DIR}/morvane.js morvane.js
  ${PAGE_DIR}/morvane.wasm morvane.wasm ${README} README.md ${LICENSE} LICENSE)
message(STATUS "web-zip: wrote ${ZIP}")
