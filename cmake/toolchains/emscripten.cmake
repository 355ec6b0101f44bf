# The web page's program with Debian's emscripten (3.1.6). Its compiler runs on
# node, which must find Debian's JavaScript modules: builds set
# NODE_PATH=/usr/share/nodejs (the Makefile does).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Every C++ file with exceptions done in JavaScript: a quit thrown in a handler
# unwinds through the main loop to main(). ASYNCIFY cannot take WebAssembly's
# own exceptions (-fwasm-exceptions): they crash its optimiser.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
