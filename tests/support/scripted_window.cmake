# The window that tests script: events at chosen passes, a clock they advance. Included by the
# tests and by the fuzzer's build, which builds no other test.
add_library(morvane_platform_scripted STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_window.cpp)
# Users include "support/scripted_window.h"; it includes the platform's interface.
target_include_directories(morvane_platform_scripted PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..
  ${PROJECT_SOURCE_DIR}/src)
