# Included by the zip scripts: zip_folder(ZIP SOURCE NAME [SOURCE NAME]...) writes ZIP holding one
# folder named after the zip, with each SOURCE file in it as NAME. Fixed times, so the same inputs
# give the same zip.
function(zip_folder zip)
  get_filename_component(zip_dir ${zip} DIRECTORY)
  get_filename_component(folder ${zip} NAME_WLE)
  set(stage ${zip_dir}/${folder}.stage)
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage}/${folder})
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files source name)
    file(COPY_FILE ${source} ${stage}/${folder}/${name})
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
    ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip "--mtime=2000-01-01 00:00:00 UTC" ${folder}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${stage})
endfunction()
