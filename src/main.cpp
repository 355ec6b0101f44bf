#include <cstdio>
#include <exception>

#include "platform/clock.h"
#include "platform/sdl_window.h"
#include "ui/frame_set.h"
#include "ui/main_window.h"

int main() {
  using namespace morvane;
  try {
    platform::SteadyClock clock;
    platform::SdlWindow window({ui::kCaption, ui::kClientWidth, ui::kClientHeight}, clock);
    ui::Morvane mainWindow(window, clock, ui::embeddedFrames());
    window.activate(mainWindow);
  } catch (const platform::QuitRequested&) {
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "morvane: %s\n", error.what());
    return 1;
  }
  return 0;
}
