# Shared part of the toolchain files for Debian's cross compilers to other Linux machines. The
# including file sets DEBIAN_TRIPLE, CMAKE_SYSTEM_PROCESSOR and QEMU_MACHINE.
#
# The target's libraries come from Debian's packages of its architecture (libx11-dev:arm64 and so
# on), installed beside this machine's under /usr/lib/${DEBIAN_TRIPLE} and
# /usr/include/${DEBIAN_TRIPLE}, which the cross compiler searches by itself; its own pkg-config
# reads only their .pc files.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${DEBIAN_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DEBIAN_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${DEBIAN_TRIPLE}-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE ${DEBIAN_TRIPLE})
set(PKG_CONFIG_EXECUTABLE ${DEBIAN_TRIPLE}-pkg-config)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Build tools and tests run here through qemu's user-mode emulator, called directly: it needs no
# binfmt registration by the kernel. The target's dynamic loader, /lib/ld-linux-*.so.*, comes
# with its libc6 package, so the emulator finds it and the libraries at their usual paths. Cached,
# so that the build of this machine that tests the program reads it too.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${QEMU_MACHINE}-static CACHE FILEPATH
  "Runs this build's programs on this machine")
