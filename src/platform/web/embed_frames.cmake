# Writes a C++ source that holds the frame pictures as byte arrays and defines
# morvane::ui::embeddedFrameBytes over them: the browser's program has no
# sections or resources of its own to carry files in.
# Usage: cmake -D OUTPUT=embedded_frames.cpp -D "PICTURES=frame00.jpg;..." -P embed_frames.cmake
foreach(input OUTPUT PICTURES)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "embed_frames: ${input} is not given")
  endif()
endforeach()

set(source "// Made by embed_frames.cmake from the frame pictures; edit those, not this.\n")
string(APPEND source "#include <array>\n\n#include \"ui/frame_bytes.h\"\n\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(picture IN LISTS PICTURES)
  file(READ ${picture} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  # Lines of 24 bytes keep the file readable in an editor.
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  get_filename_component(name ${picture} NAME)
  string(APPEND source "// ${name}\nconstexpr unsigned char kFrame${index}[] = {\n${bytes}};\n\n")
  string(APPEND table "    std::span<const unsigned char>(kFrame${index}),\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "constexpr std::array<std::span<const unsigned char>, ${index}> kFrames = {\n"
  "${table}};\n\n}  // namespace\n\n"
  "namespace morvane::ui {\n\n"
  "std::span<const unsigned char> embeddedFrameBytes(int index) {\n"
  "  return kFrames[static_cast<std::size_t>(index)];\n}\n\n"
  "}  // namespace morvane::ui\n")
file(WRITE ${OUTPUT}.new "${source}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
