# Writes the Windows program's zip: the 32-bit program, the README and the license, in one
# folder named after the zip. Without a built Windows program it says so and writes nothing.
# Usage: cmake -D PROGRAM=morvane.exe -D README=README.md -D LICENSE=LICENSE
#              -D ZIP=dir/morvane-<version>-windows-x86.zip -P windows-zip.cmake
foreach(input PROGRAM README LICENSE ZIP)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "windows-zip: ${input} is not given")
  endif()
endforeach()

if(NOT EXISTS ${PROGRAM})
  message(STATUS "windows-zip: no Windows program at ${PROGRAM}; no zip")
  file(REMOVE ${ZIP})
  return()
endif()

# A 32-bit x86 program: the PE header that the DOS header points to names machine 0x014c.
file(READ ${PROGRAM} dos_magic LIMIT 2 HEX)
file(READ ${PROGRAM} pe_offset OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" pe_offset "${pe_offset}")
math(EXPR pe_offset "0x${pe_offset}")
file(READ ${PROGRAM} pe_header OFFSET ${pe_offset} LIMIT 6 HEX)
if(NOT dos_magic STREQUAL "4d5a" OR NOT pe_header STREQUAL "504500004c01")
  message(FATAL_ERROR "windows-zip: ${PROGRAM} is not a 32-bit x86 Windows program")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/zip-folder.cmake)
# Windows opens a .txt; LICENSE alone it would not know what to open with.
zip_folder(${ZIP} ${PROGRAM} morvane.exe ${README} README.md ${LICENSE} LICENSE.txt)
message(STATUS "windows-zip: wrote ${ZIP}")
