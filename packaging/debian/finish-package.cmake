# Run by CPack on the staged tree before it builds the Debian package, to do what debhelper
# would: compress the manual pages and add the copyright and the compressed changelog that
# Debian expects in /usr/share/doc/morvane/.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${usr}/bin)
  message(FATAL_ERROR "finish-package: no staged program under ${usr}")
endif()

file(GLOB_RECURSE manual_pages ${usr}/share/man/*.[1-9])
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(COPY ${CPACK_MORVANE_DEBIAN_DIR}/copyright DESTINATION ${doc}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${CPACK_MORVANE_DEBIAN_DIR}/changelog DESTINATION ${doc}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9n ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
