# The programs that make arm cross-built, tested here under their emulator: their unit tests (the
# cross build's own CTest run), the window tests of this build's morvane_window_tests run on each
# program in place of this build's, and its Debian package. Each folder in MORVANE_CROSS_BUILD_DIR
# is one build, named by its Debian architecture.
set(MORVANE_CROSS_BUILD_DIR "" CACHE PATH
  "Folder of the cross builds (arm64/, armhf/) to test under their emulator; empty for none")
if(NOT MORVANE_CROSS_BUILD_DIR)
  return()
endif()

# How many times longer the window tests wait for an emulated program than for this build's:
# qemu translates each instruction, and the program takes up to MORVANE_EMULATION_TIME_SCALE
# times longer to open its window and decode a picture.
set(MORVANE_EMULATION_TIME_SCALE 4)

# Which of the window tests run on each emulated program (a GoogleTest filter). All of them on
# arm64's, the program that most ARM computers take, but the flood sent during a start-up pause:
# the burst must reach the program within the pause, and a busy machine takes longer than that to
# pass it to an emulated program. On armhf's, those of the window and the command line: its start-up
# order, every key, the pointer's pace and scrub, every way to quit, and what 32-bit pointers and
# longs could change (the frames, _NET_WM_PID and the icon's property); its program is the same
# source as arm64's, so two full tables would cost CI time and find nothing more. Neither runs the
# pace at the refresh of each output: at 144 Hz it would measure how fast the emulator decodes, and
# what sets the pace is the same source on every architecture.
set(emulated_window_tests_arm64
  "-Moments/Flood.*/InTheStartUpPause:WaylandWindow.AtTheFastestPaceKeepsTheRefresh*")
set(emulated_window_tests_armhf "Window*:WaylandWindow.*:XWaylandWindow.*:Program.*:CommandLine.*\
-WaylandWindow.AtTheFastestPaceKeepsTheRefresh*")

file(GLOB cross_builds LIST_DIRECTORIES true ${MORVANE_CROSS_BUILD_DIR}/*)
foreach(build IN LISTS cross_builds)
  get_filename_component(arch ${build} NAME)
  if(NOT EXISTS ${build}/morvane-emulated)
    message(FATAL_ERROR "${build} holds no cross build with its tests (make arm)")
  endif()
  load_cache(${build} READ_WITH_PREFIX cross_ CMAKE_CROSSCOMPILING_EMULATOR)

  add_test(NAME ${arch}.unit_tests COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build}
    --output-on-failure)
  set_tests_properties(${arch}.unit_tests PROPERTIES LABELS emulated)
  # The tests' properties are set once CTest has read the discovered tests: gtest_discover_tests
  # would split a property's list of values into properties of their own.
  gtest_discover_tests(morvane_window_tests TEST_PREFIX ${arch}. NO_PRETTY_VALUES
    TEST_FILTER "${emulated_window_tests_${arch}}" TEST_LIST ${arch}_window_tests)
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${arch}_window_test_properties.cmake)
  file(CONFIGURE OUTPUT ${properties} @ONLY CONTENT [[
if(@arch@_window_tests)
  set_tests_properties(${@arch@_window_tests} PROPERTIES TIMEOUT 900 LABELS "screen;emulated"
    ENVIRONMENT "WAYLAND_DISPLAY=;MORVANE_TEST_PROGRAM=@build@/morvane-emulated;MORVANE_TEST_TIME_SCALE=@MORVANE_EMULATION_TIME_SCALE@")
endif()
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
  add_test(NAME ${arch}.Packaging.DebianPackage
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian_package_test.sh ${build} ${PROJECT_VERSION}
      ${arch} ${cross_CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(${arch}.Packaging.DebianPackage PROPERTIES TIMEOUT 600 LABELS emulated)
endforeach()
