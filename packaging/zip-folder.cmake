# Included by the zip scripts: zip_folder(ZIP SOURCE NAME [SOURCE NAME]...) writes ZIP holding one
# folder named after the zip, with each SOURCE file in it as NAME (a NAME may go through folders).
# The same inputs give the same zip byte for byte, whoever makes it, wherever and whenever:
# strip-nondeterminism orders the entries by name, sets every entry's time to SOURCE_DATE_EPOCH,
# its mode to 644 (755 for what may be run) and its owner to none.
function(zip_folder zip)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "zip-folder: SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not seconds since "
      "1970 (make package sets it)")
  endif()
  find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
  get_filename_component(zip_dir ${zip} DIRECTORY)
  get_filename_component(folder ${zip} NAME_WLE)
  set(stage ${zip_dir}/${folder}.stage)
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/${folder})
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files source name)
    get_filename_component(name_dir ${stage}/${folder}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${name_dir})
    file(COPY_FILE ${source} ${stage}/${folder}/${name})
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
    ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${folder}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${stage})
  # A zip entry's time is a time of day without a zone, which the tool takes as local: in UTC,
  # the machine's own zone changes nothing.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
    ${STRIP_NONDETERMINISM} --type zip --timestamp $ENV{SOURCE_DATE_EPOCH} ${zip}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
