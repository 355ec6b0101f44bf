# The README and the manual page say what the keys do in the program's own words: the README's
# key table and the manual's KEYS section hold one row for each entry of src/ui/controls_help.h,
# in its order and words, and the README quotes the caption as the program writes it.
# Usage: cmake -DSOURCE_DIR=<project> -DMANUAL=<built morvane.1> -P controls_words_test.cmake
include(${SOURCE_DIR}/src/ui/controls_help.cmake)
read_controls_help(${SOURCE_DIR}/src)
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${MANUAL} manual)
set(failures "")

file(READ ${SOURCE_DIR}/src/ui/main_window.h main_window)
if(NOT main_window MATCHES "kCaption =[ \n]*\"([^\"]*)\"")
  message(FATAL_ERROR "src/ui/main_window.h has no kCaption")
endif()
string(FIND "${readme}" "`${CMAKE_MATCH_1}`" at)
if(at EQUAL -1)
  string(APPEND failures "the README does not quote the caption `${CMAKE_MATCH_1}`\n")
endif()

# The README's table: the lines after its heading row and its rule.
string(REGEX MATCH "\n\\| Key \\| Does \\|\n\\|[- |]+\\|\n(\\|[^\n]*\n)+" table "${readme}")
if(NOT table)
  message(FATAL_ERROR "the README has no table headed | Key | Does |")
endif()
string(REGEX MATCHALL "\\|[^\n]*\n" rows "${table}")
list(REMOVE_AT rows 0 1)
set(expected "")
foreach(keys does IN ZIP_LISTS KEY_HELP_KEYS KEY_HELP_DOES)
  key_names_in_words("${keys}" "`" "`" keys)
  list(APPEND expected "| ${keys} | ${does} |\n")
endforeach()
if(NOT rows STREQUAL expected)
  string(REPLACE ";" "" rows "${rows}")
  string(REPLACE ";" "" expected "${expected}")
  string(APPEND failures "the README's key table is\n${rows}where controls_help.h gives\n${expected}")
endif()

# The manual's KEYS section: the entries between its heading and the next.
string(REGEX MATCH "\n\\.SH KEYS\n(.*)\n\\.SH POINTER" _ "${manual}")
# Each entry a sentence there: its first letter a capital.
string(TOLOWER "${CMAKE_MATCH_1}\n" keys_section)
foreach(keys does IN ZIP_LISTS KEY_HELP_KEYS KEY_HELP_DOES)
  string(REPLACE "-" "\\-" keys "${keys}")
  key_names_in_words("${keys}" "" "" keys)
  string(TOLOWER ".TP\n.B \"${keys}\"\n${does}.\n" entry)
  string(FIND "${keys_section}" "${entry}" at)
  if(at EQUAL -1)
    string(APPEND failures "the manual's KEYS section does not give ${keys}: ${does}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
