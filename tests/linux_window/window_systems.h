// The window tests that hold on every window system the Linux program speaks: each runs on X11
// (Viewer, in Xvfb) and on Wayland (WaylandViewer, in headless sway).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "support/sway_session.h"
#include "viewer.h"
#include "wayland_viewer.h"

namespace morvane::testing {

template <typename ViewerType>
class OnEachWindowSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      viewer_ = std::make_unique<ViewerType>();
    } catch (const SwayStartError& error) {
      GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
    }
  }

  ViewerType& viewer() { return *viewer_; }

 private:
  std::unique_ptr<ViewerType> viewer_;
};

using WindowSystems = ::testing::Types<Viewer, WaylandViewer>;
// The same, set for a screen of twice the density.
using WindowSystemsAtTwiceTheDensity =
    ::testing::Types<ViewerAtTwiceTheDensity, WaylandViewerAtTwiceTheDensity>;

struct WindowSystemName {
  template <typename ViewerType>
  static std::string GetName(int) {
    return std::is_base_of_v<WaylandViewer, ViewerType> ? "Wayland" : "X11";
  }
};

}  // namespace morvane::testing
