# Writes the manual page from its template, with the keys and the pointer's acts as the program
# words them.
# Usage: cmake -D TEMPLATE=morvane.1.in -D MANUAL=morvane.1 -D SHARED_VALUES=shared_values.cmake
#              -D RELEASE_DATE=2026-12-13 -D VERSION=1.00 -P write_manual.cmake
foreach(input TEMPLATE MANUAL SHARED_VALUES RELEASE_DATE VERSION)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "write_manual: ${input} is not given")
  endif()
endforeach()
include(${SHARED_VALUES})
configure_file(${TEMPLATE} ${MANUAL} @ONLY)
