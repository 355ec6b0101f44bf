#pragma once

#include <optional>
#include <string>

namespace morvane::platform::wayland {

// The window's surface as a desktop window: its title, app id and fixed size
// told to the compositor, decorations around it, and what the compositor asks
// of it. The compositor draws the decorations where it offers to (XdgFrame),
// libdecor where it does not (LibdecorFrame).
class WindowFrame {
 public:
  virtual ~WindowFrame() = default;

  // Once the compositor has configured the window, pictures may be attached.
  virtual bool configured() const = 0;
  // The close button was pressed.
  virtual bool closeRequested() const = 0;
  // Why the frame can no longer be shown, as one line.
  virtual std::optional<std::string> failure() const = 0;
};

}  // namespace morvane::platform::wayland
