#include "wine_viewer.h"

#include <string_view>

namespace morvane::testing {

using namespace std::chrono_literals;

const std::optional<std::string>& whyWineCannotRun() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    // Only the 32-bit launcher may lack what it needs of the kernel; anything else is a fault.
    if (std::string_view(MORVANE_WINE_ARCH) != "win32") {
      return std::nullopt;
    }
    ChildProcess launcher(MORVANE_WINE, {"--version"});
    const auto status = launcher.waitForExit(60s);
    if (status && status->code == 0) {
      return std::nullopt;
    }
    // A kernel without IA-32 emulation refuses the file (and the C library then tries it as a
    // shell script, which fails in turn).
    std::string said = launcher.capturedStderr();
    said = said.substr(0, said.find('\n'));
    return std::string("this kernel does not run ") + MORVANE_WINE + ", a 32-bit x86 program (" +
           (status ? status->describe() : std::string("no answer in 60 s")) + ": " + said + ")";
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
