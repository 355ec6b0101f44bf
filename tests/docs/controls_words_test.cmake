# The README and the manual page say what the keys do in the program's own words: the README's
# key table holds one row for each entry of src/ui/controls_help.h, in its order and words, the
# README quotes the caption as the program writes it, and the manual page carries its keys' and
# its pointer's entries as the build wrote them from the program.
# Usage: cmake -DSOURCE_DIR=<project> -DSHARED_VALUES=<built shared_values.cmake>
#              -DMANUAL=<built morvane.1> -P controls_words_test.cmake
include(${SHARED_VALUES})
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${MANUAL} manual)
set(failures "")

string(FIND "${readme}" "`${CAPTION}`" at)
if(at EQUAL -1)
  string(APPEND failures "the README does not quote the caption `${CAPTION}`\n")
endif()

# The README's table: the lines after its heading row and its rule.
if(NOT readme MATCHES "\n\\| Key \\| Does \\|\n\\|[- |]+\\|\n((\\|[^\n]*\n)+)")
  message(FATAL_ERROR "the README has no table headed | Key | Does |")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL README_KEY_ROWS)
  string(APPEND failures
    "the README's key table is\n${CMAKE_MATCH_1}where controls_help.h gives\n${README_KEY_ROWS}")
endif()

foreach(section KEYS POINTER)
  string(FIND "${manual}" "${MANUAL_${section}}" at)
  if(at EQUAL -1)
    string(APPEND failures "the manual's ${section} section does not give\n${MANUAL_${section}}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
