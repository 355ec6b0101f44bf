# Writes the winget manifests of the Windows installer, ready to submit to the community
# repository: the version, installer and default locale files, in the folder layout that
# repository uses (manifests/m/Morvane/Morvane/<version>/). The installer's checksum, product code
# and upgrade code are read from the installer itself. Without an installer it writes nothing.
# Usage: cmake -D MSI=dir/morvane-<version>-windows-x86.msi -D VERSION=<version>
#              -D RELEASE_DATE=<yyyy-mm-dd> -D DOWNLOAD_URL=<https://...> -D OUT_DIR=dir/winget
#              -P winget-manifests.cmake
foreach(input MSI VERSION RELEASE_DATE DOWNLOAD_URL OUT_DIR)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "winget-manifests: ${input} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT_DIR})
if(NOT EXISTS ${MSI})
  message(STATUS "winget-manifests: no installer at ${MSI}; no manifests")
  return()
endif()
find_program(MSIINFO msiinfo REQUIRED)

execute_process(COMMAND ${MSIINFO} export ${MSI} Property
  OUTPUT_VARIABLE properties COMMAND_ERROR_IS_FATAL ANY)
foreach(property ProductCode UpgradeCode)
  if(NOT properties MATCHES "\n${property}\t{([0-9A-F-]+)}")
    message(FATAL_ERROR "winget-manifests: ${MSI} has no ${property}")
  endif()
  set(${property} ${CMAKE_MATCH_1})
endforeach()
set(PRODUCT_CODE ${ProductCode})
set(UPGRADE_CODE ${UpgradeCode})
file(SHA256 ${MSI} INSTALLER_SHA256)
string(TOUPPER ${INSTALLER_SHA256} INSTALLER_SHA256)
get_filename_component(msi_name ${MSI} NAME)
set(INSTALLER_URL ${DOWNLOAD_URL}/${msi_name})

set(dir ${OUT_DIR}/manifests/m/Morvane/Morvane/${VERSION})
foreach(manifest Morvane.Morvane Morvane.Morvane.installer Morvane.Morvane.locale.en-US)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/winget/${manifest}.yaml.in ${dir}/${manifest}.yaml @ONLY)
endforeach()
message(STATUS "winget-manifests: wrote ${dir}")
