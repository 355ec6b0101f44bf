#include "wine_viewer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace morvane::testing {

using namespace std::chrono_literals;

const std::optional<std::string>& whyWineCannotRun() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    // Only the 32-bit launcher may lack what it needs of the kernel; anything else is a fault.
    if (std::string_view(MORVANE_WINE_ARCH) != "win32") {
      return std::nullopt;
    }
    // Started without the C library's retry as a shell script, so that the kernel's refusal of
    // the file's format (no IA-32 emulation) is told apart from a launcher that starts and
    // fails, which the tests then show as the fault it is.
    const char* const argv[] = {MORVANE_WINE, "--version", nullptr};
    pid_t launcher = -1;
    const int error = posix_spawn(&launcher, MORVANE_WINE, nullptr, nullptr,
                                  const_cast<char* const*>(argv), environ);
    if (error == ENOEXEC) {
      return std::string("this kernel does not run ") + MORVANE_WINE +
             ", a 32-bit x86 program: " + std::strerror(error);
    }
    if (error == 0) {
      int status = 0;
      waitpid(launcher, &status, 0);
    }
    return std::nullopt;
  }();
  return reason;
}

void WineTest::SetUp() {
  if (const auto& reason = whyWineCannotRun()) {
    GTEST_SKIP() << *reason;
  }
}

std::map<std::string, std::string> wineEnvironment(const std::string& display) {
  return {{"DISPLAY", display},
          {"WINEPREFIX", MORVANE_WINE_PREFIX},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::unique_ptr<ChildProcess> startUnderWine(const std::string& display,
                                             const std::vector<std::string>& arguments) {
  std::vector<std::string> args{MORVANE_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(MORVANE_WINE, args, wineEnvironment(display));
}

std::unique_ptr<ChildProcess> startHelper(const std::string& display, const std::string& name,
                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> args{std::string(MORVANE_WINE_HELPERS_DIR) + "/" + name + ".exe"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(MORVANE_WINE, args, wineEnvironment(display));
}

const FrameMatcher& WineViewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR);
  return matcher;
}

WineViewer::WineViewer(const WineViewerOptions& options)
    : xvfb_(std::make_unique<XvfbServer>()),
      display_(std::make_unique<X11Display>(xvfb_->display())),
      windowManager_(options.windowManager ? std::make_unique<OpenboxSession>(xvfb_->display())
                                           : nullptr),
      program_(startUnderWine(xvfb_->display())) {
  // Wine starts its own services the first time, which takes a few seconds.
  const auto found = display_->findWindowByTitle(kCaption, 60s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; Wine said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
  watch_ = std::make_unique<FrameWatch>(*display_, window_, frames(), kSameFrame);
}

}  // namespace morvane::testing
