# Writes the Windows installer (MSI) of a Windows program with wixl, from morvane.wxs: the
# program, the README and the license, the icon, a Start menu shortcut. A 32-bit program (the one
# that ships) makes an x86 package, a 64-bit one an x64 package. Without a built Windows program
# it says so and writes nothing.
# The same inputs give the same bytes: the files go into the package dated SOURCE_DATE_EPOCH,
# the product code is derived from the version and the package's architecture, the package code
# from everything the package holds, and finish-msi.py pins the summary's times.
# Usage: cmake -D PROGRAM=morvane.exe -D README=README.md -D LICENSE=LICENSE -D ICON=morvane.ico
#              -D VERSION=<version> -D MSI=dir/morvane-<version>-windows-x86.msi
#              -P windows-installer.cmake
foreach(input PROGRAM README LICENSE ICON VERSION MSI)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "windows-installer: ${input} is not given")
  endif()
endforeach()

if(NOT EXISTS ${PROGRAM})
  message(STATUS "windows-installer: no Windows program at ${PROGRAM}; no installer")
  file(REMOVE ${MSI})
  return()
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "windows-installer: SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not "
    "seconds since 1970 (make package sets it)")
endif()
find_program(WIXL wixl REQUIRED)
# Debian's own python3, the one that python3-gi and Libmsi's bindings are installed for.
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The machine that the PE header (which the DOS header points to) names.
file(READ ${PROGRAM} dos_magic LIMIT 2 HEX)
file(READ ${PROGRAM} pe_offset OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" pe_offset "${pe_offset}")
math(EXPR pe_offset "0x0${pe_offset}")
file(READ ${PROGRAM} pe_header OFFSET ${pe_offset} LIMIT 6 HEX)
if(dos_magic STREQUAL "4d5a" AND pe_header STREQUAL "504500004c01")
  set(arch x86)
  set(win64 no)
elseif(dos_magic STREQUAL "4d5a" AND pe_header STREQUAL "504500006486")
  set(arch x64)
  set(win64 yes)
else()
  message(FATAL_ERROR "windows-installer: ${PROGRAM} is not an x86 or x86-64 Windows program")
endif()

# wixl takes sources by relative names only: it reads them from a folder of their own, where
# each carries the name it is installed under and the time the package gives it.
get_filename_component(msi_dir ${MSI} DIRECTORY)
get_filename_component(msi_name ${MSI} NAME_WLE)
set(stage ${msi_dir}/${msi_name}.stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
set(files ${PROGRAM} morvane.exe ${README} README.md ${LICENSE} LICENSE.txt ${ICON} morvane.ico
  ${CMAKE_CURRENT_LIST_DIR}/morvane.wxs morvane.wxs)
set(contents "${VERSION} ${arch}")
set(installed_bytes 0)
while(files)
  list(POP_FRONT files source name)
  file(COPY_FILE ${source} ${stage}/${name})
  file(SHA256 ${source} sha256)
  string(APPEND contents " ${sha256}")
  if(name MATCHES "^(morvane.exe|README.md|LICENSE.txt)$")
    file(SIZE ${source} size)
    math(EXPR installed_bytes "${installed_bytes} + ${size}")
  endif()
endwhile()
math(EXPR installed_kib "(${installed_bytes} + 1023) / 1024")
execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} morvane.exe README.md LICENSE.txt morvane.ico
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

# Windows Installer tells products apart by the product code and packages by the package code;
# the upgrade code (in morvane.wxs) is the same for every version.
set(upgrade_code 2F5E70F1-D2D7-46E3-991A-5062F21F9E05)
string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${VERSION} ${arch}" TYPE SHA1 UPPER)
string(UUID package_code NAMESPACE ${upgrade_code} NAME "package ${contents}" TYPE SHA1 UPPER)

file(REMOVE ${MSI})
# The cabinet dates each file in local time: in UTC, the machine's own zone changes nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
  ${WIXL} --arch ${arch} -D Version=${VERSION} -D ProductCode=${product_code} -D Win64=${win64} -D SizeKiB=${installed_kib}
    -D Program=morvane.exe -D Readme=README.md -D License=LICENSE.txt -D Icon=morvane.ico
    -o ${MSI} morvane.wxs
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DEBIAN_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/finish-msi.py
  ${MSI} {${package_code}} $ENV{SOURCE_DATE_EPOCH}
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage})
message(STATUS "windows-installer: wrote ${MSI}")
