# Writes the web page's folder: each file the page loads named by the first 12
# hex digits of its content's SHA-256, and index.html, the manifest and the
# service worker naming them. Files of an earlier build are removed.
# Usage: cmake -D PAGE_DIR=... -D SOURCE_DIR=... -D PROGRAM_SOURCE_DIR=.../src
#              -D SHARED_VALUES=.../shared_values.cmake
#              -D PROGRAM=morvane.js -D WASM=morvane.wasm
#              -D "PICTURES=frame00.jpg;..." -D "SHARP_PICTURES=2x/frame00.jpg;..."
#              -D "ICONS=morvane-16.png;..."
#              -D "SCREENSHOTS=wide.png;narrow.png" -D VERSION=1.00 -D TERSER=/usr/bin/terser
#              -D ESBUILD=/usr/bin/esbuild -D GZIP=/usr/bin/gzip -D BROTLI=/usr/bin/brotli -P write_page.cmake
foreach(input PAGE_DIR SOURCE_DIR PROGRAM_SOURCE_DIR SHARED_VALUES PROGRAM WASM PICTURES SHARP_PICTURES ICONS
    SCREENSHOTS VERSION TERSER ESBUILD GZIP BROTLI)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "write_page: ${input} is not given")
  endif()
endforeach()

# What the page shares with the program, written from the program's headers by a program built
# from them (src/shared_values/): the picture's size, the refresh rate assumed until measured, the
# characters the buttons type, the kinds of input and their numbers, the order of an input's
# fields in the program's memory, and what the keys and the pointer do in the words of the
# program's --help: below the picture with each key marked (CONTROLS_KEYS, CONTROLS_POINTER), and
# as the picture's label for those who hear the page.
include(${SHARED_VALUES})
string(CONCAT PICTURE_LABEL "Morvane: an animation of a single-cylinder engine turning. Keys: "
  "${CONTROLS_KEYS_HEARD}. The pointer over the picture: ${CONTROLS_POINTER}.")

set(stage ${PAGE_DIR}.new)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

# Copies `source` into the page as stem.<hash>.extension and sets `variable` to that name.
function(add_hashed_only variable source stem extension)
  file(SHA256 ${source} hash)
  string(SUBSTRING ${hash} 0 12 hash)
  set(name ${stem}.${hash}.${extension})
  file(COPY_FILE ${source} ${stage}/${name})
  set(${variable} ${name} PARENT_SCOPE)
endfunction()

# The same, for a file that the page keeps for offline use.
function(add_hashed variable source stem extension)
  add_hashed_only(name ${source} ${stem} ${extension})
  set(${variable} ${name} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY page_files ${name})
endfunction()

# The same, for a file that the page keeps for offline use once a visit has asked for it.
function(add_hashed_kept_on_use variable source stem extension)
  add_hashed_only(name ${source} ${stem} ${extension})
  set(${variable} ${name} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY page_files_kept_on_use ${name})
endfunction()

# Sets `variable` to the sizes of `pictures` in bytes, in their order, apart by spaces.
function(picture_sizes variable pictures)
  set(sizes "")
  foreach(picture IN LISTS pictures)
    file(SIZE ${picture} size)
    list(APPEND sizes ${size})
  endforeach()
  list(JOIN sizes " " sizes)
  set(${variable} "${sizes}" PARENT_SCOPE)
endfunction()

# Frame 0 alone, which the first picture needs, and the other 23 in one file
# after it, with the size of each, so that the page can take each one as soon
# as its bytes are in.
list(GET PICTURES 0 first_picture)
add_hashed(FIRST_PICTURE ${first_picture} frame00 jpg)
set(other_pictures ${PICTURES})
list(REMOVE_AT other_pictures 0)
set(pictures_file ${stage}/pictures.tmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${other_pictures} OUTPUT_FILE ${pictures_file}
  COMMAND_ERROR_IS_FATAL ANY)
# The pictures' names are their files' names, as the program's are (frames/CMakeLists.txt).
picture_sizes(PICTURE_SIZES "${PICTURES}")
set(FRAME_NAMES "")
foreach(picture IN LISTS PICTURES)
  get_filename_component(name ${picture} NAME_WE)
  string(APPEND FRAME_NAMES " ${name}")
endforeach()
string(STRIP "${FRAME_NAMES}" FRAME_NAMES)
add_hashed(OTHER_PICTURES ${pictures_file} pictures bin)
file(REMOVE ${pictures_file})

# The same frames at twice the size, all 24 in one file, for a screen of more device pixels
# than the picture has. Only such a screen asks for them, and only once the other pictures are
# in: they are kept for offline use once asked for, not with the rest, which they would hold up.
set(sharp_pictures_file ${stage}/pictures-2x.tmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${SHARP_PICTURES}
  OUTPUT_FILE ${sharp_pictures_file} COMMAND_ERROR_IS_FATAL ANY)
picture_sizes(SHARP_PICTURE_SIZES "${SHARP_PICTURES}")
add_hashed_kept_on_use(SHARP_PICTURES_FILE ${sharp_pictures_file} pictures-2x bin)
file(REMOVE ${sharp_pictures_file})

# A script compressed and its local names shortened, as `stem`.<hash>.js.
function(add_minified variable source stem)
  execute_process(COMMAND ${TERSER} ${source} --compress --mangle --output ${stage}/${stem}.tmp
    COMMAND_ERROR_IS_FATAL ANY)
  add_hashed(name ${stage}/${stem}.tmp ${stem} js)
  file(REMOVE ${stage}/${stem}.tmp)
  set(${variable} ${name} PARENT_SCOPE)
endfunction()

add_minified(PROGRAM_SCRIPT ${PROGRAM} morvane)
add_hashed(PROGRAM_WASM ${WASM} morvane wasm)
# The page's script: its ES modules in page/, bundled into one file, so that it comes in one
# request beside frame 0 rather than in a series that would share the link with it.
execute_process(COMMAND ${ESBUILD} ${SOURCE_DIR}/page/page.js --bundle --format=esm --minify
  --log-level=warning --outfile=${stage}/page.tmp COMMAND_ERROR_IS_FATAL ANY)
add_hashed(PAGE_SCRIPT ${stage}/page.tmp page js)
file(REMOVE ${stage}/page.tmp)
# The style, with the picture's size in it.
include(${PROGRAM_SOURCE_DIR}/frames/frame_size.cmake)
set(FRAME_WIDTH ${MORVANE_FRAME_WIDTH})
configure_file(${SOURCE_DIR}/page.css.in ${stage}/page.css.tmp @ONLY)
add_hashed(PAGE_STYLE ${stage}/page.css.tmp page css)
file(REMOVE ${stage}/page.css.tmp)

# The icons, as the manifest lists them for launchers and the page for its tab. A maskable one
# (morvane-maskable-<size>.png) is for launchers that cut icons to a shape of their own.
set(MANIFEST_ICONS "")
foreach(icon IN LISTS ICONS)
  string(REGEX MATCH "(maskable-)?([0-9]+)\\.png$" _ ${icon})
  set(size ${CMAKE_MATCH_2})
  # Only launchers take the maskable icon and those larger than the tab's or the desktop's, once,
  # when the page is installed: they are not kept for offline use.
  if(CMAKE_MATCH_1)
    add_hashed_only(icon_name ${icon} morvane-maskable-${size} png)
    set(purpose ", \"purpose\": \"maskable\"")
  elseif(size GREATER 256)
    add_hashed_only(icon_name ${icon} morvane-${size} png)
    set(purpose "")
  else()
    add_hashed(icon_name ${icon} morvane-${size} png)
    set(ICON_${size} ${icon_name})
    set(purpose "")
  endif()
  if(MANIFEST_ICONS)
    string(APPEND MANIFEST_ICONS ",\n")
  endif()
  string(APPEND MANIFEST_ICONS "    {\"src\": \"${icon_name}\", \"sizes\": \"${size}x${size}\", "
    "\"type\": \"image/png\"${purpose}}")
endforeach()

# The pictures of the page that an install dialog shows, wide and narrow. Only that dialog asks
# for them, so they are not kept for offline use.
set(MANIFEST_SCREENSHOTS "")
list(GET SCREENSHOTS 0 wide_screenshot)
list(GET SCREENSHOTS 1 narrow_screenshot)
foreach(form_factor wide narrow)
  set(screenshot ${${form_factor}_screenshot})
  add_hashed_only(screenshot_name ${screenshot} screenshot-${form_factor} png)
  # A PNG's width and height are the two big-endian words at byte 16.
  file(READ ${screenshot} size_words OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${size_words} 0 8 width)
  string(SUBSTRING ${size_words} 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(MANIFEST_SCREENSHOTS)
    string(APPEND MANIFEST_SCREENSHOTS ",\n")
  endif()
  string(APPEND MANIFEST_SCREENSHOTS "    {\"src\": \"${screenshot_name}\", "
    "\"sizes\": \"${width}x${height}\", \"type\": \"image/png\", "
    "\"form_factor\": \"${form_factor}\"}")
endforeach()
configure_file(${SOURCE_DIR}/manifest.webmanifest.in ${stage}/manifest.tmp @ONLY)
add_hashed(MANIFEST ${stage}/manifest.tmp manifest webmanifest)
file(REMOVE ${stage}/manifest.tmp)

configure_file(${SOURCE_DIR}/index.html.in ${stage}/index.html @ONLY)

# The service worker keeps index.html and every hashed file, and those kept
# on use once asked for; its cache is named by a hash of them all, so that an
# update replaces the cache whole.
function(quoted_lines variable names)
  set(lines "")
  foreach(name IN LISTS names)
    string(APPEND lines "  '${name}',\n")
  endforeach()
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()
get_property(page_files GLOBAL PROPERTY page_files)
list(SORT page_files)
list(PREPEND page_files ./)
get_property(page_files_kept_on_use GLOBAL PROPERTY page_files_kept_on_use)
list(SORT page_files_kept_on_use)
quoted_lines(OFFLINE_FILES "${page_files}")
quoted_lines(OFFLINE_FILES_KEPT_ON_USE "${page_files_kept_on_use}")
file(SHA256 ${stage}/index.html index_hash)
string(SHA256 CACHE_VERSION "${page_files}${page_files_kept_on_use}${index_hash}")
string(SUBSTRING ${CACHE_VERSION} 0 12 CACHE_VERSION)
configure_file(${SOURCE_DIR}/service-worker.js.in ${stage}/service-worker.js @ONLY)

# Beside every file that compresses, its gzip and Brotli forms, for a host to send to a browser
# that takes them (the pictures are compressed already). Neither carries a name or a time.
file(GLOB compressible LIST_DIRECTORIES false ${stage}/*.html ${stage}/*.js ${stage}/*.css
  ${stage}/*.wasm ${stage}/*.webmanifest)
foreach(file IN LISTS compressible)
  execute_process(COMMAND ${GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${BROTLI} -q 11 -c ${file} OUTPUT_FILE ${file}.br
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(REMOVE_RECURSE ${PAGE_DIR})
file(RENAME ${stage} ${PAGE_DIR})
