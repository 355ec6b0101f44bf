#include <exception>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "ui/frame_set.h"
#include "ui/main_window.h"
#include "ui/picture_area.h"

int main() {
  using namespace morvane;
  try {
    const platform::SteadyClock clock;
    const auto window =
        platform::openNativeWindow({ui::kCaption, ui::kClientWidth, ui::kClientHeight,
                                    ui::kPictureAreaWidth, ui::kPictureAreaHeight},
                                   clock);
    ui::Morvane mainWindow(*window, clock, ui::embeddedFrames());
    window->activate(mainWindow);
  } catch (const platform::QuitRequested&) {
    return 0;
  } catch (const std::exception& error) {
    platform::reportFailure(error.what());
    return 1;
  }
  return 0;
}
