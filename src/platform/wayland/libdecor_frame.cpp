/*
 * Has libdecor draw the decorations around a window of fixed size. The constructor starts
 * libdecor, describes the frame and maps it; from then on libdecor calls back with the
 * LibdecorFrame as its data. The callbacks commit the surface or leave their news in configured_,
 * closeRequested_ and failure_ rather than act on it or throw through libdecor's C code.
 */
#include "platform/wayland/libdecor_frame.h"

#include <libdecor.h>
#include <wayland-client.h>

#include <string>

#include "platform/window.h"

namespace morvane::platform::wayland {
namespace {

// libdecor's errors name no frame: the one frame there is keeps them here.
std::optional<std::string>* gFailure = nullptr;

void onError(libdecor*, libdecor_error, const char* message) {
  if (gFailure != nullptr) {
    *gFailure = std::string("the window's decorations failed: ") + message;
  }
}

void onDismissPopup(libdecor_frame*, const char*, void*) {}

}  // namespace

void LibdecorFrame::onConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                                void* data) {
  auto& self = *static_cast<LibdecorFrame*>(data);
  // Whatever size the compositor suggests, the window keeps its own.
  libdecor_state* state = libdecor_state_new(self.width_, self.height_);
  // Committing the frame with this configuration also acknowledges it to the compositor; the state
  // is needed only for the call.
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  // The first configure only sets configured_ and leaves the surface uncommitted. Later ones
  // commit it at once, so that the acknowledged state applies without waiting for a new picture.
  if (self.configured_) {
    wl_surface_commit(self.surface_);
  }
  self.configured_ = true;
}

void LibdecorFrame::onClose(libdecor_frame*, void* data) {
  static_cast<LibdecorFrame*>(data)->closeRequested_ = true;
}

void LibdecorFrame::onCommit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<LibdecorFrame*>(data)->surface_);
}

LibdecorFrame::LibdecorFrame(wl_display* display, wl_surface* surface, const WindowLayout& layout)
    : surface_(surface), width_(layout.clientWidth), height_(layout.clientHeight) {
  // Their reserved members stay null.
  static libdecor_interface contextInterface = [] {
    libdecor_interface calls{};
    calls.error = onError;
    return calls;
  }();
  // Static because libdecor keeps a pointer to the table and calls through it for as long as the
  // frame lives.
  static libdecor_frame_interface frameInterface = [] {
    libdecor_frame_interface calls{};
    calls.configure = onConfigure;
    calls.close = onClose;
    calls.commit = onCommit;
    calls.dismiss_popup = onDismissPopup;
    return calls;
  }();
  // Set before libdecor starts, so that an error reported during the start is kept too.
  gFailure = &failure_;
  context_ = libdecor_new(display, &contextInterface);
  if (context_ == nullptr) {
    throw PlatformError("cannot start libdecor to decorate the window");
  }
  frame_ = libdecor_decorate(context_, surface_, &frameInterface, this);
  if (frame_ == nullptr) {
    // A constructor that throws gets no destructor call, so the context is released here.
    libdecor_unref(context_);
    throw PlatformError("libdecor cannot decorate the window");
  }
  const std::string title(layout.caption);
  libdecor_frame_set_title(frame_, title.c_str());
  libdecor_frame_set_app_id(frame_, "morvane");
  // Equal minimum and maximum sizes tell the compositor that the window cannot be resized.
  libdecor_frame_set_min_content_size(frame_, width_, height_);
  libdecor_frame_set_max_content_size(frame_, width_, height_);
  libdecor_frame_unset_capabilities(
      frame_,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_map(frame_);
}

LibdecorFrame::~LibdecorFrame() {
  // The frame belongs to the context, so it is released first.
  libdecor_frame_unref(frame_);
  libdecor_unref(context_);
  gFailure = nullptr;
}

}  // namespace morvane::platform::wayland
