#include "support/frame_watch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

#include "support/time_scale.h"

namespace morvane::testing {

using namespace std::chrono_literals;
using Clock = FrameRead::Clock;

FrameWatch::FrameWatch(X11Display& display, WindowId window, const FrameMatcher& frames,
                       double tolerance)
    : FrameWatch([&display, window] { return display.grabRgb(window); },
                 [&display, window](int x, int y) { display.movePointerTo(window, x, y); }, frames,
                 tolerance) {}

FrameWatch::Grabbed FrameWatch::grab() {
  Grabbed grabbed;
  grabbed.read.started = Clock::now();
  grabbed.image = grab_();
  grabbed.read.finished = Clock::now();
  return grabbed;
}

namespace {

// Each pixel the mean of the 2 x 2 it covers.
RgbImage halved(const RgbImage& image) {
  RgbImage half{.width = image.width / 2, .height = image.height / 2, .rgb = {}};
  half.rgb.resize(static_cast<std::size_t>(half.width) * half.height * 3);
  const auto at = [&image](int x, int y, int channel) {
    return static_cast<int>(
        image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + channel]);
  };
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        const int sum = at(2 * x, 2 * y, channel) + at(2 * x + 1, 2 * y, channel) +
                        at(2 * x, 2 * y + 1, channel) + at(2 * x + 1, 2 * y + 1, channel);
        half.rgb[(static_cast<std::size_t>(y) * half.width + x) * 3 + channel] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return half;
}

}  // namespace

FrameRead FrameWatch::identify(Grabbed& grabbed) {
  if (const auto match = frames_.match(grabbed.image, tolerance_)) {
    grabbed.read.frame = match->index;
    grabbed.read.sharp = true;
    lastFrameRead_ = grabbed.read;
  } else if (softFrames_ != nullptr) {
    const FrameMatch soft = softFrames_->identify(halved(grabbed.image));
    if (soft.meanAbsoluteDifference < kSoftTolerance) {
      grabbed.read.frame = soft.index;
      lastFrameRead_ = grabbed.read;
    }
  }
  return grabbed.read;
}

FrameRead FrameWatch::read() {
  Grabbed grabbed = grab();
  return identify(grabbed);
}

int FrameWatch::frameShown() {
  const int frame = read().frame;
  EXPECT_GE(frame, 0) << "the window shows no frame";
  return frame;
}

std::optional<int> FrameWatch::waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + scaledTimeout(timeout);
  do {
    const int seen = read().frame;
    if (seen >= 0 && seen != frame) {
      return seen;
    }
    std::this_thread::sleep_for(5ms);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

std::optional<FrameChange> FrameWatch::waitForChange(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + scaledTimeout(timeout);
  std::optional<FrameRead> before = lastFrameRead_;
  do {
    // Two grabs back to back, matched only after both: the two reads lie as close together as
    // the window can be read, however long matching takes.
    std::array<Grabbed, 2> grabbed{grab(), grab()};
    for (Grabbed& each : grabbed) {
      const FrameRead seen = identify(each);
      if (seen.frame < 0) {
        continue;
      }
      if (before && seen.frame != before->frame) {
        return FrameChange{*before, seen};
      }
      before = seen;
    }
    std::this_thread::sleep_for(5ms);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

int FrameWatch::settledFrame(std::chrono::milliseconds quiet) {
  const auto deadline = Clock::now() + scaledTimeout(10s);
  int frame = frameShown();
  while (Clock::now() < deadline) {
    const auto changed = waitForFrameOtherThan(frame, quiet);
    if (!changed) {
      return frame;
    }
    frame = *changed;
  }
  ADD_FAILURE() << "the animation does not stay on one frame";
  return frame;
}

bool FrameWatch::waitForSharp(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + scaledTimeout(timeout);
  do {
    if (read().sharp) {
      return true;
    }
    std::this_thread::sleep_for(5ms);
  } while (Clock::now() < deadline);
  return false;
}

void FrameWatch::setPaceByPointer(int x, int y) {
  // Start-up sets the pace after its passes, overriding any earlier move, so the move waits
  // until the loop has replaced frame 0.
  ASSERT_TRUE(waitForFrameOtherThan(0, 10s).has_value()) << "the loop never started";
  movePointer_(x, y);
  // The move is handled in the event pass that ends the current pause at the latest, so by the
  // second change of frame after it the new pace holds. A slow reader sees fewer changes than
  // there were, never more.
  int frame = frameShown();
  for (int change = 0; change < 2; ++change) {
    const auto next = waitForFrameOtherThan(frame, 15s);
    ASSERT_TRUE(next.has_value()) << "the animation does not move";
    frame = *next;
  }
}

}  // namespace morvane::testing
