# Each folder of src/ includes from itself and from the folders below it only, as
# docs/architecture.md draws them: a path tells what a file may include.
# Usage: cmake -DSOURCE_DIR=<project> -P include_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

# What a file in each folder may include from. "platform" is the platform's top level alone (the
# window's interface and the rules every window follows); its subfolders are named in full. main
# is src/main.cpp.
set(may_include_core core platform)
set(may_include_input core input)
set(may_include_frames core frames platform)
set(may_include_ui core input frames ui platform)
set(may_include_main ui platform)
set(may_include_platform platform)
set(may_include_platform/desktop platform platform/desktop)
set(may_include_platform/x11 platform platform/desktop platform/x11)
set(may_include_platform/wayland platform platform/desktop platform/wayland)
set(may_include_platform/win32 platform platform/desktop platform/win32)
set(may_include_platform/web platform platform/web)
# The Linux program opens one of its two windows.
set(may_include_platform/linux platform platform/linux platform/x11 platform/wayland)
# The build's own program, which writes what the page and the manual take from the program's
# headers, the page's input among them.
set(may_include_shared_values shared_values core input ui platform platform/web)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/src/*.h.in)
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/src")
endif()
set(failures "")
foreach(source IN LISTS sources)
  get_filename_component(folder ${source} DIRECTORY)
  if(folder STREQUAL "")
    get_filename_component(folder ${source} NAME_WE)
  endif()
  if(NOT DEFINED may_include_${folder})
    string(APPEND failures "src/${source}: no rule here says what src/${folder}/ may include\n")
    continue()
  endif()
  # Only the program's own headers are named by a folder; generated protocol headers and the
  # system's are not.
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^#include \"[^\"]*/[^\"]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.*)/[^/]*\".*" "\\1" included ${line})
    if(NOT included IN_LIST may_include_${folder})
      list(JOIN may_include_${folder} ", " allowed)
      string(APPEND failures "src/${source}: ${line}, where ${folder} may include from ${allowed} "
        "only\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes across the layers:\n${failures}")
endif()
