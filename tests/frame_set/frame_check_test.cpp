// The check the build runs on the frame pictures before it embeds them: every
// kind of broken picture fails it with a line that names the file and the fault.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crank_kinematics.h"
#include "frame_files.h"

namespace morvane::frames {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Must agree with kBrokenName: the intact bytes are read by this number, but the broken ones are
// written under that name.
constexpr int kBrokenFrame = 7;
constexpr const char* kBrokenName = "frame07.jpg";

struct CheckResult {
  // Stays -1, outside the exit codes 0 to 255, when the command cannot be started. That also
  // counts as non-zero, so the failure tests look for the fault in the output as well.
  int status = -1;
  std::string output;
};

// Checks the set in `folder` as the set for screens of `scale` times the density.
CheckResult runCheck(const fs::path& folder, int scale = 1) {
  // The quotes keep paths with spaces whole in the shell that popen starts. CMake needs the -D
  // definitions ahead of -P, and 2>&1 is needed because popen captures standard output only, while
  // CMake reports errors on standard error.
  const std::string command = std::string("'") + MORVANE_CMAKE_COMMAND + "' -DFRAMES_DIR='" +
                              folder.string() + "' -DFRAME_SCALE=" + std::to_string(scale) +
                              " -P '" + MORVANE_CHECK_FRAMES_SCRIPT + "' 2>&1";
  CheckResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
    result.output.append(buffer, count);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be extracted; a command
  // ended by a signal has none and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The frame transformed losslessly by TurboJPEG: rewritten as progressive, or cropped.
Bytes transformed(const Bytes& jpeg, int options, tjregion region = {}) {
  tjhandle transformer = tjInitTransform();
  // A null buffer of size 0 makes TurboJPEG allocate the output itself, which is why it is copied
  // into the result and then released with tjFree.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  tjtransform transform{};
  transform.r = region;
  transform.op = TJXOP_NONE;
  transform.options = options;
  const int failed =
      tjTransform(transformer, jpeg.data(), jpeg.size(), 1, &out, &outSize, &transform, 0);
  Bytes result;
  // On failure the result stays empty, which the caller's fixture assertion reports.
  if (failed == 0) {
    result.assign(out, out + outSize);
  }
  tjFree(out);
  tjDestroy(transformer);
  return result;
}

// A copy of the frame set with frame 7 replaced, or removed when `broken` is empty.
class FrameFolder {
 public:
  // The process id keeps test processes running side by side apart, and the name keeps folders
  // within one process apart. Leftovers are removed first because copy_file fails on an existing
  // target.
  explicit FrameFolder(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("morvane-frame-check-" + std::to_string(getpid()) + "-" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (int i = 0; i < kFrameCount; ++i) {
      fs::copy_file(frame_files::FramePath(i), path_ / frame_files::FramePath(i).filename());
    }
  }
  ~FrameFolder() { fs::remove_all(path_); }

  void replaceBrokenFrame(const Bytes& broken) {
    const fs::path file = path_ / kBrokenName;
    if (broken.empty()) {
      fs::remove(file);
      return;
    }
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the check starts. Opening it truncates the old frame, leaving no tail behind a shorter
    // replacement.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(broken.data()),
               static_cast<std::streamsize>(broken.size()));
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Also shows that a plain copy made by FrameFolder passes, so a failure in the broken cases comes
// from the replaced frame. The double-size set is checked where it lies.
TEST(FrameCheck, PassesTheCommittedFrames) {
  FrameFolder folder("intact");
  const CheckResult result = runCheck(folder.path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");

  const CheckResult doubleSize = runCheck(frame_files::FramePath(0, 2).parent_path(), 2);
  EXPECT_EQ(doubleSize.status, 0) << doubleSize.output;
  EXPECT_EQ(doubleSize.output, "");
}

TEST(FrameCheck, FailsTheFrameSetWhereTheDoubleSizeSetBelongs) {
  FrameFolder folder("single-size");
  const CheckResult result = runCheck(folder.path(), 2);
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.output.find("frame00.jpg: 1024 x 768 pixels, not 2048 x 1536"),
            std::string::npos)
      << result.output;
}

struct BrokenCase {
  std::string name;
  std::function<Bytes(const Bytes&)> breakFrame;
  std::string fault;
};

TEST(FrameCheck, NamesTheFileAndTheFaultOfEachBrokenKind) {
  // The cuts copy from the front, so the frame must hold at least 20000 bytes; the frame file
  // tests require 34,255.
  const BrokenCase cases[] = {
      {"missing", [](const Bytes&) { return Bytes{}; }, "missing"},
      {"cut in its scan", [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 20000); },
       "truncated: its data ends without an end-of-image marker"},
      {"cut in its headers", [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 300); },
       "truncated in its headers"},
      {"progressive", [](const Bytes& f) { return transformed(f, TJXOPT_PROGRESSIVE); },
       "not a baseline JPEG: progressive (marker ffc2)"},
      {"another size",
       [](const Bytes& f) {
         // The crop drops 16 pixels each way, one whole 4:2:0 block: 1024 - 16 = 1008 and 768 - 16
         // = 752.
         return transformed(f, TJXOPT_CROP, {0, 0, 1008, 752});
       },
       "1008 x 752 pixels, not 1024 x 768"},
      {"not a JPEG", [](const Bytes&) { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; },
       "not a JPEG picture"},
  };
  const Bytes frame = frame_files::ReadFrameBytes(kBrokenFrame);
  ASSERT_FALSE(frame.empty());
  for (const BrokenCase& c : cases) {
    // The index names the folder, 0 for the first case. Each pass builds a full set and deletes it
    // at its end, so no fault carries over.
    FrameFolder folder(std::to_string(&c - cases));
    const Bytes broken = c.breakFrame(frame);
    // Only the missing case may be empty: an empty result from a failed transform would delete the
    // file and test the wrong fault.
    ASSERT_TRUE(c.name == "missing" || !broken.empty()) << c.name << ": no fixture";
    folder.replaceBrokenFrame(broken);

    const CheckResult result = runCheck(folder.path());
    EXPECT_NE(result.status, 0) << c.name << " passed the check";
    const std::string expected = std::string(kBrokenName) + ": " + c.fault;
    EXPECT_NE(result.output.find(expected), std::string::npos)
        << c.name << ": expected \"" << expected << "\" in:\n"
        << result.output;
    // The neighbours are intact, so the check must not blame them.
    EXPECT_EQ(result.output.find("frame06.jpg"), std::string::npos) << c.name;
    EXPECT_EQ(result.output.find("frame08.jpg"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace morvane::frames
