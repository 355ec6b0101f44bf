// What each floor program is given: the one JPEG file whose picture it shows.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace morvane::bench {

// The bytes of the JPEG file named by the program's one argument. Ends the program with status 2
// and its usage for other arguments, with status 1 where the file cannot be read.
inline std::vector<unsigned char> floorFrameFile(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FRAME.jpg\n", argv[0]);
    std::exit(2);
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
  if (jpeg.empty()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    std::exit(1);
  }
  return jpeg;
}

}  // namespace morvane::bench
