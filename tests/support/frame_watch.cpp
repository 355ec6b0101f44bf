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

// The window's picture at its logical size, `width` x `height`: each pixel the mean of the device
// pixels it covers, in the parts it covers of them (at twice the density the mean of its 2 x 2).
RgbImage reduced(const RgbImage& image, int width, int height) {
  // One axis at a time: `to` values from `from`, the `stride`-th of each line of `lines`.
  const auto along = [](const std::vector<double>& source, int from, int to, int lines, bool rows) {
    std::vector<double> result(static_cast<std::size_t>(to) * lines * 3, 0.0);
    const double step = static_cast<double>(from) / to;
    for (int line = 0; line < lines; ++line) {
      for (int out = 0; out < to; ++out) {
        const double begin = out * step;
        const double end = begin + step;
        for (int in = static_cast<int>(begin); in < from && in < end; ++in) {
          const double part = std::min<double>(in + 1, end) - std::max<double>(in, begin);
          const std::size_t at = rows ? (static_cast<std::size_t>(in) * lines + line) * 3
                                      : (static_cast<std::size_t>(line) * from + in) * 3;
          const std::size_t into = rows ? (static_cast<std::size_t>(out) * lines + line) * 3
                                        : (static_cast<std::size_t>(line) * to + out) * 3;
          for (int channel = 0; channel < 3; ++channel) {
            result[into + channel] += source[at + channel] * part / step;
          }
        }
      }
    }
    return result;
  };
  const std::vector<double> pixels(image.rgb.begin(), image.rgb.end());
  const std::vector<double> narrowed = along(pixels, image.width, width, image.height, false);
  const std::vector<double> both = along(narrowed, image.height, height, width, true);
  RgbImage result{.width = width, .height = height, .rgb = {}};
  result.rgb.reserve(both.size());
  for (const double value : both) {
    result.rgb.push_back(static_cast<std::uint8_t>(value + 0.5));
  }
  return result;
}

}  // namespace

FrameRead FrameWatch::identify(Grabbed& grabbed) {
  if (const auto match = frames_.match(grabbed.image, tolerance_)) {
    grabbed.read.frame = match->index;
    grabbed.read.sharp = true;
    lastFrameRead_ = grabbed.read;
  } else if (softFrames_ != nullptr) {
    const FrameMatch soft =
        softFrames_->identify(reduced(grabbed.image, kClientSize.width, kClientSize.height));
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
