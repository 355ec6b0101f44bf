/*
 * Answers a command-line query without opening a window; otherwise it builds the clock, the window
 * and the program's logic, and runs until an exception or a return ends it.
 */
#include <exception>
#include <span>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "ui/command_line.h"
#include "ui/frame_set.h"
#include "ui/main_window.h"
#include "ui/picture_area.h"

int main(int argc, char* argv[]) {
  using namespace morvane;
  const std::span<const char* const> commandLine(argv, static_cast<std::size_t>(argc));
  if (const auto reply = ui::commandLineReply(commandLine)) {
    if (!platform::printReply(*reply)) {
      platform::reportFailure("cannot write to standard output");
      return 1;
    }
    return 0;
  }
  try {
    const platform::SteadyClock clock;
    // Declared after the clock it is given and before the main window that uses it, so leaving the
    // block destroys users first.
    const auto window =
        platform::openNativeWindow({ui::kCaption, ui::kClientWidth, ui::kClientHeight,
                                    ui::kPictureAreaWidth, ui::kPictureAreaHeight},
                                   clock);
    ui::Morvane mainWindow(*window, clock, ui::embeddedFrames());
    window->activate(mainWindow);
  } catch (const platform::QuitRequested&) {
    // Quitting travels as an exception to get out of the endless frame loop; it ends with status 0
    // and no failure report.
    return 0;
  } catch (const std::exception& error) {
    platform::reportFailure(error.what());
    return 1;
  }
  return 0;
}
