// A Wayland desktop for one test: sway, headless, drawing with pixman, as an unprivileged user
// (it refuses to run as root) in a runtime folder of its own, with a keyboard and a pointer on
// its seat. Input goes through swaymsg's cursor commands and wtype, as a person's would reach a
// window; pixels come back through screen copies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/rgb_image.h"
#include "support/screen_copy.h"
#include "support/x11_display.h"

namespace morvane::testing {

class SwayStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A toplevel as sway describes it: its title and where its client area lies on the screen.
struct SwayWindow {
  std::string title;
  std::string appId;
  Region area;
  bool floating = false;
};

class SwaySession {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;

  // Whether sway runs an X server for X clients beside it, as a desktop does.
  enum class XWayland { off, on };

  // Returns once the compositor takes clients and its seat has its devices (and, with XWayland
  // on, once its X server takes clients). Throws SwayStartError, with sway's log, if sway,
  // setpriv, the seat's devices or XWayland cannot start.
  // Its output has `outputScale` device pixels to a logical one; the screen is 1280x1024
  // logical pixels at any scale.
  explicit SwaySession(XWayland xwayland = XWayland::off, int outputScale = 1);
  // Stops sway and removes the runtime folder.
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // What a client of this compositor needs in its environment: WAYLAND_DISPLAY and
  // XDG_RUNTIME_DIR, and no DISPLAY to fall back on.
  std::map<std::string, std::string> clientEnvironment() const;
  pid_t pid() const { return sway_->pid(); }
  // XWayland's display, ":N", with XWayland on.
  const std::string& xwaylandDisplay() const { return xwaylandDisplay_; }
  std::string log() const;

  // Runs swaymsg with `args`; its output. Throws std::runtime_error if it fails.
  std::string message(const std::vector<std::string>& args) const;
  // The first output's name.
  static constexpr const char* kFirstOutput = "HEADLESS-1";
  // Adds an output of the screen's size at scale 1 to the right of the others, at
  // `refreshRate` hertz; its name. Clients started after it see every output from the start.
  std::string addOutput(int refreshRate) const;
  // Sets output `name`'s mode to the screen's size at `refreshRate` hertz.
  void setRefreshRate(const std::string& name, int refreshRate) const;
  // The toplevel whose app id is `appId`, once sway has mapped it and it has stayed in place for a
  // moment, or nullopt after `timeout`.
  std::optional<SwayWindow> findWindow(const std::string& appId,
                                       std::chrono::milliseconds timeout) const;

  // The screen's pixels in `region` (logical), as the compositor shows them (device pixels),
  // without the pointer.
  RgbImage grab(const Region& region);

  // Moves the pointer to (x, y) on the screen, in logical pixels, fractions kept.
  void movePointerTo(double x, double y) const;
  void pressLeftButton() const;
  void releaseLeftButton() const;
  // Presses and releases the key of the keysym named `name` (as wtype -k takes it).
  void typeKey(const std::string& name) const;

 private:
  std::optional<SwayWindow> findWindowOnce(const std::string& appId) const;
  std::vector<std::string> outputNames() const;
  // Runs `executable` in the compositor's environment and waits for it; its stdout.
  std::string run(const std::string& executable, const std::vector<std::string>& args) const;

  std::string runtimeDir_;
  std::string waylandDisplay_;
  std::string swaySocket_;
  std::string xwaylandDisplay_;
  std::unique_ptr<ChildProcess> sway_;
  std::unique_ptr<ChildProcess> seatDevices_;
  std::unique_ptr<ScreenCopy> screenCopy_;
};

}  // namespace morvane::testing
