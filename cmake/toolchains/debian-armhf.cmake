# 32-bit ARM programs for Debian's armhf (ARMv7-A with VFPv3-D16 and Thumb-2, hard-float calling
# convention), with Debian's g++-arm-linux-gnueabihf, whose defaults are exactly those.
set(DEBIAN_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QEMU_MACHINE arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
