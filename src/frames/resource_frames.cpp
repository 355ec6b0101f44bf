#include <windows.h>

#include <cstdio>
#include <string>

#include "frames/frame_bytes.h"
#include "frames/frame_names.h"
#include "platform/window.h"

namespace morvane::ui {

namespace {

// Frame i is the RCDATA resource FRAMEii of the program, its double-size picture FRAMEii_2X
// (platform/win32/morvane.rc.in). A loaded resource stays mapped for the program's life and
// needs no freeing.
std::span<const unsigned char> resourceBytes(int index, const wchar_t* suffix) {
  wchar_t name[16];
  std::swprintf(name, std::size(name), L"FRAME%02d%ls", index, suffix);
  HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    throw platform::PlatformError(std::string(kFrameNames[static_cast<std::size_t>(index)]) +
                                  " is missing from the program");
  }
  return {static_cast<const unsigned char*>(bytes), SizeofResource(nullptr, found)};
}

}  // namespace

std::span<const unsigned char> embeddedFrameBytes(int index) {
  return resourceBytes(index, L"");
}

std::span<const unsigned char> embeddedDoubleSizeFrameBytes(int index) {
  return resourceBytes(index, L"_2X");
}

}  // namespace morvane::ui
