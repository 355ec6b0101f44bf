// Time to first frame as a desktop sees it: one X server that keeps running from launch to
// launch, so that nothing a server does for its first clients counts.
#pragma once

#include <functional>
#include <vector>

#include "first_frame.h"
#include "support/frame_matcher.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::bench {

class WarmServer {
 public:
  // Starts the X server and connects the probe, with the pointer in the screen's far corner.
  explicit WarmServer(const testing::FrameMatcher& matcher);

  // Starts `subject`, waits for its first frame, ends it and waits until its windows are gone
  // from the screen; returns the time to first frame in milliseconds.
  double firstFrameMs(const Subject& subject);
  // Launches each of `subjects` once to warm up, then `rounds` times, in an order rotated from
  // round to round, and hands each time to first frame after the warm-up to `record`.
  void firstFrameRounds(const std::vector<Subject>& subjects, int rounds,
                        const std::function<void(const Subject&, double ms)>& record);

 private:
  void waitUntilNoWindowShows(const Subject& subject);

  const testing::FrameMatcher& matcher_;
  testing::XvfbServer server_;
  testing::X11Display probe_;
};

}  // namespace morvane::bench
