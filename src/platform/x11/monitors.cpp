/*
 * Lists the active monitors by walking the CRTCs in XRandR's cached screen resources. Each CRTC
 * names its mode only by id, so the rate is worked out from the mode table in the same resources.
 * Places and rates are copied out, and the XRandR structures are freed on return.
 */
#include "platform/x11/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <optional>

namespace morvane::platform::x11 {
namespace {

struct ResourcesDeleter {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct CrtcDeleter {
  void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};

// Nothing for a mode without timings, as some virtual servers report.
std::optional<double> rateOf(const XRRScreenResources& resources, RRMode id) {
  for (int i = 0; i < resources.nmode; ++i) {
    const XRRModeInfo& mode = resources.modes[i];
    // The totals count the blanking too: a dot clock of 148500000 over 2200 by 1125 gives 60 Hz. A
    // zero total would divide by zero.
    if (mode.id == id && mode.hTotal != 0 && mode.vTotal != 0 && mode.dotClock != 0) {
      return static_cast<double>(mode.dotClock) /
             (static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal));
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<Monitor> monitorsOf(Display* display) {
  int eventBase = 0;
  int errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
    return {};
  }
  // The cached resources: asking for fresh ones makes the server probe its outputs.
  const std::unique_ptr<XRRScreenResources, ResourcesDeleter> resources(
      XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
  if (!resources) {
    return {};
  }
  std::vector<Monitor> monitors;
  for (int i = 0; i < resources->ncrtc; ++i) {
    const std::unique_ptr<XRRCrtcInfo, CrtcDeleter> crtc(
        XRRGetCrtcInfo(display, resources.get(), resources->crtcs[i]));
    // A CRTC without a mode shows nothing and is skipped, so the list can be shorter than the CRTC
    // count, or empty.
    if (crtc && crtc->mode != None) {
      monitors.push_back({{crtc->x, crtc->y, static_cast<int>(crtc->width),
                           static_cast<int>(crtc->height)},
                          rateOf(*resources, crtc->mode)});
    }
  }
  return monitors;
}

}  // namespace morvane::platform::x11
