/*
 * Runs a headless weston with XWayland in a temporary folder and learns from its log which X
 * display it serves. The constructor makes the folder, launches weston with it as XDG_RUNTIME_DIR,
 * then polls the log until the display is named. The folder path ties together the launch, the log
 * reader and the clients' environment. When the launch or the wait fails, the folder is removed
 * before WestonStartError is thrown, and the destructor ends the process before it deletes the
 * folder.
 */
#include "support/weston_session.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace morvane::testing {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
// The socket is made inside XDG_RUNTIME_DIR, so sessions with folders of their own can share this
// name.
constexpr const char* kSocket = "wayland-morvane-test";
// What weston's XWayland module logs once it listens for X clients.
constexpr std::string_view kListening = "xserver listening on display ";

}  // namespace

WestonSession::WestonSession() {
  std::string folder = (std::filesystem::temp_directory_path() / "morvane-weston-XXXXXX").string();
  // mkdtemp makes it readable by its owner only, as XDG_RUNTIME_DIR must be.
  if (mkdtemp(folder.data()) == nullptr) {
    throw WestonStartError("cannot make a runtime folder for weston");
  }
  runtimeDir_ = folder;
  const std::string logPath = runtimeDir_ + "/weston.log";
  try {
    process_ = std::make_unique<ChildProcess>(
        "weston",
        std::vector<std::string>{"--backend=headless-backend.so", "--xwayland", "--no-config",
                                 "--idle-time=0", std::string("--socket=") + kSocket,
                                 "--width=" + std::to_string(kScreenWidth),
                                 "--height=" + std::to_string(kScreenHeight), "--log=" + logPath},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtimeDir_}});
  } catch (const std::system_error& e) {
    // The destructor does not run when the constructor throws, so the folder is removed here.
    std::filesystem::remove_all(runtimeDir_);
    throw WestonStartError(std::string("cannot start weston: ") + e.what());
  }

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    const std::string logged = log();
    if (const auto at = logged.find(kListening); at != std::string::npos) {
      // The log can be read while the line is half written, so the name counts only once its
      // newline is there: "display :1" and a newline give ":1".
      const auto end = logged.find('\n', at);
      if (end != std::string::npos) {
        display_ = logged.substr(at + kListening.size(), end - at - kListening.size());
        return;
      }
    }
    // Doubles as the pause between polls, and notices an early exit without waiting for the
    // deadline.
    const auto status = process_->waitForExit(std::chrono::milliseconds(20));
    if (status || std::chrono::steady_clock::now() >= deadline) {
      const std::string reason = status ? "weston ended (" + status->describe() + ")"
                                        : "weston named no X display within 10 s";
      const std::string stderrText = process_->capturedStderr();
      process_.reset();
      std::filesystem::remove_all(runtimeDir_);
      throw WestonStartError(reason + "; its log:\n" + logged + stderrText);
    }
  }
}

WestonSession::~WestonSession() {
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir_, ignored);
}

std::map<std::string, std::string> WestonSession::waylandClientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", kSocket}, {"DISPLAY", ""}};
}

std::string WestonSession::log() const {
  std::ifstream file(runtimeDir_ + "/weston.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace morvane::testing
