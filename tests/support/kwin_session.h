// A Wayland desktop for one test at a fractional scale: KWin, headless (its virtual output,
// composited by OpenGL on Mesa's software renderer), with a session bus of its own, as an
// unprivileged user in a runtime folder of its own. It offers wp_fractional_scale_v1 and
// wp_viewporter, which sway on this system does not. The pointer goes through KWin's fake input,
// as a person's would reach a window; pixels come back through its screenshots; the window is
// found and placed by a script of its own.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/rgb_image.h"
#include "support/x11_display.h"

namespace morvane::testing {

class KwinStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KwinSession {
 public:
  // Returns once the compositor takes clients and its pointer. Throws KwinStartError, with
  // KWin's log, if KWin, its bus or the pointer cannot start. The screen is 1600x1200 logical
  // pixels, with `outputScale` device pixels to a logical one.
  explicit KwinSession(double outputScale);
  // Stops KWin and its bus and removes the runtime folder.
  ~KwinSession();
  KwinSession(const KwinSession&) = delete;
  KwinSession& operator=(const KwinSession&) = delete;

  // What a client of this compositor needs in its environment: WAYLAND_DISPLAY and
  // XDG_RUNTIME_DIR, and no DISPLAY to fall back on.
  std::map<std::string, std::string> clientEnvironment() const;
  std::string log() const;

  // Moves the toplevel whose app id is `appId` so that its client area's top-left corner is at
  // `place` (logical), once KWin has mapped it; where its client area then is, or nullopt after
  // `timeout`.
  std::optional<Region> placeWindow(const std::string& appId, int placeX, int placeY,
                                    std::chrono::milliseconds timeout) const;

  // The screen's pixels in `region` (logical), as the compositor shows them (device pixels),
  // without the pointer.
  RgbImage grab(const Region& region) const;

  // Moves the pointer to (x, y) on the screen, in logical pixels, fractions kept.
  void movePointerTo(double x, double y) const;
  void pressLeftButton() const;
  void releaseLeftButton() const;

 private:
  // Runs `executable` with `args` as the compositor's user, in its environment, and waits for
  // it; its stdout. Throws std::runtime_error if it fails.
  std::string runAsCompositorUser(const std::string& executable,
                                  const std::vector<std::string>& args) const;
  // Where the runtime folder holds its copy of the helper program built at `built`.
  std::string helperPath(const std::string& built) const;
  // Calls a method of KWin's on its session bus: the object's path, the interface's method and
  // its arguments as dbus-send takes them. Throws std::runtime_error if it fails.
  void callKwin(const std::vector<std::string>& pathMethodAndArgs) const;
  // Sends one command to the pointer and waits until KWin has taken it.
  void point(const std::string& command) const;

  std::string runtimeDir_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> kwin_;
  std::unique_ptr<ChildProcess> pointer_;
  int pointerPipe_ = -1;
  mutable int pointerCommandsSent_ = 0;
};

}  // namespace morvane::testing
