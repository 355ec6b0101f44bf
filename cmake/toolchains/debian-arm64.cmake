# 64-bit ARM (ARMv8-A) programs for Debian's arm64, with Debian's g++-aarch64-linux-gnu.
set(DEBIAN_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QEMU_MACHINE aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
