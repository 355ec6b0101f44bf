#include "support/sway_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace morvane::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 10s;
constexpr auto kCommandTimeout = 10s;
constexpr auto kSettling = 300ms;
// sway refuses root; `nobody` runs it.
constexpr uid_t kUnprivileged = 65534;

// Floating windows (a window whose least and greatest sizes are equal) keep the title bar that
// sway draws. No bar, no wallpaper: the screen has only the windows.
// The pointer is drawn into the screen's pixels, over the window that grabs read: an invisible
// cursor theme keeps it out of them.
// At a scale above 1 the output has that many times the pixels, so that its layout stays
// 1280x1024.
std::string config(int outputScale) {
  return std::string("output ") + SwaySession::kFirstOutput + " resolution " +
         std::to_string(SwaySession::kScreenWidth * outputScale) + "x" +
         std::to_string(SwaySession::kScreenHeight * outputScale) + " scale " +
         std::to_string(outputScale) +
         " position 0 0\n"
         "focus_follows_mouse no\n"
         "seat seat0 xcursor_theme invisible 24\n";
}
constexpr const char* kCursorTheme = "invisible";

// An Xcursor file of one transparent pixel: the file header, its table of one image, and the
// image (header, then ARGB pixels), all in little-endian 32-bit words.
void writeInvisibleCursor(const std::filesystem::path& file) {
  constexpr std::uint32_t kImageType = 0xFFFD0002;
  constexpr std::uint32_t kNominalSize = 24;
  const std::uint32_t words[] = {
      0x72756358, 16,           0x00010000,   1,                 // "Xcur", header, version, 1 entry
      kImageType, kNominalSize, 28,                              // the entry: the image at byte 28
      36,         kImageType,   kNominalSize, 1, 1, 1, 0, 0, 0,  // 1 x 1, hot spot 0, 0, no delay
      0x00000000};                                               // a transparent pixel
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(words), sizeof words);
}

// The client area of each toplevel in sway's tree, one line each: app id, floating, x, y,
// width, height, title.
constexpr const char* kWindowsQuery =
    R"([.. | objects | select(.app_id? != null) | [.app_id, (.type == "floating_con"),)"
    R"( (.rect.x + .window_rect.x), (.rect.y + .window_rect.y), .window_rect.width,)"
    R"( .window_rect.height, .name] | @tsv] | .[])";

std::optional<SwayWindow> parseWindowLine(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (fields.size() < 6 && std::getline(in, field, '\t')) {
    fields.push_back(field);
  }
  std::string title;
  std::getline(in, title);
  if (fields.size() < 6) {
    return std::nullopt;
  }
  return SwayWindow{title, fields[0],
                    Region{std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4]),
                           std::stoi(fields[5])},
                    fields[1] == "true"};
}

}  // namespace

SwaySession::SwaySession(XWayland xwayland, int outputScale) {
  std::string folder = (std::filesystem::temp_directory_path() / "morvane-sway-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    throw SwayStartError("cannot make a runtime folder for sway");
  }
  runtimeDir_ = folder;
  // XWayland started with sway rather than for its first X client, so that it is ready.
  std::ofstream(runtimeDir_ + "/config")
      << config(outputScale)
      << (xwayland == XWayland::on ? "xwayland force\n" : "xwayland disable\n");
  const std::filesystem::path cursors =
      std::filesystem::path(runtimeDir_) / "icons" / kCursorTheme / "cursors";
  std::filesystem::create_directories(cursors);
  for (const char* name : {"left_ptr", "default"}) {
    writeInvisibleCursor(cursors / name);
  }
  // The runtime folder must belong to the user that runs sway, and be theirs alone.
  bool given = true;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(runtimeDir_)) {
    given = given && chown(entry.path().c_str(), kUnprivileged, kUnprivileged) == 0;
  }
  if (!given || chown(runtimeDir_.c_str(), kUnprivileged, kUnprivileged) != 0) {
    std::filesystem::remove_all(runtimeDir_);
    throw SwayStartError("cannot give the runtime folder to the unprivileged user");
  }
  try {
    sway_ = std::make_unique<ChildProcess>(
        "setpriv",
        std::vector<std::string>{"--reuid=" + std::to_string(kUnprivileged),
                                 "--regid=" + std::to_string(kUnprivileged), "--clear-groups",
                                 "--pdeathsig=KILL", "sway", "--config", runtimeDir_ + "/config"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtimeDir_},
                                           {"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"DISPLAY", ""},
                                           {"SWAYSOCK", runtimeDir_ + "/ipc.sock"},
                                           {"XCURSOR_PATH", runtimeDir_ + "/icons"}});
  } catch (const std::system_error& e) {
    std::filesystem::remove_all(runtimeDir_);
    throw SwayStartError(std::string("cannot start sway: ") + e.what());
  }

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (waylandDisplay_.empty() || swaySocket_.empty()) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
        waylandDisplay_ = name;
      } else if (name == "ipc.sock") {
        swaySocket_ = entry.path().string();
      }
    }
    const auto status = sway_->waitForExit(20ms);
    if (status || std::chrono::steady_clock::now() >= deadline) {
      const std::string reason =
          status ? "sway ended (" + status->describe() + ")" : "sway did not start within 10 s";
      const std::string logged = sway_->capturedStderr();
      sway_.reset();
      std::filesystem::remove_all(runtimeDir_);
      throw SwayStartError(reason + "; it said:\n" + logged);
    }
  }
  // The IPC socket comes a moment before the compositor takes commands on it.
  while (std::chrono::steady_clock::now() < deadline) {
    ChildProcess probe("swaymsg", {"-t", "get_version"}, clientEnvironment());
    if (probe.waitForExit(kCommandTimeout) == ExitStatus{0, std::nullopt}) {
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // sway gives its own children XWayland's display once it takes clients.
  const std::string displayFile = runtimeDir_ + "/xwayland-display";
  while (xwayland == XWayland::on && xwaylandDisplay_.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      sway_.reset();
      std::filesystem::remove_all(runtimeDir_);
      throw SwayStartError("sway's XWayland did not start within 10 s");
    }
    message({"exec", "printf %s \"$DISPLAY\" >" + displayFile});
    std::this_thread::sleep_for(100ms);
    std::ifstream(displayFile) >> xwaylandDisplay_;
  }
  seatDevices_ = std::make_unique<ChildProcess>(MORVANE_SEAT_DEVICES, std::vector<std::string>{},
                                                clientEnvironment());
  while (seatDevices_->capturedStdout() != "ready\n") {
    const auto status = seatDevices_->waitForExit(20ms);
    if (status || std::chrono::steady_clock::now() >= deadline) {
      const std::string said = seatDevices_->capturedStderr();
      seatDevices_.reset();
      sway_.reset();
      std::filesystem::remove_all(runtimeDir_);
      throw SwayStartError("the seat's devices did not start: " + said);
    }
  }
}

SwaySession::~SwaySession() {
  screenCopy_.reset();
  seatDevices_.reset();
  sway_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir_, ignored);
}

std::map<std::string, std::string> SwaySession::clientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtimeDir_},
          {"WAYLAND_DISPLAY", waylandDisplay_},
          {"SWAYSOCK", swaySocket_},
          {"DISPLAY", ""}};
}

std::string SwaySession::log() const {
  return sway_->capturedStderr();
}

std::string SwaySession::run(const std::string& executable,
                             const std::vector<std::string>& args) const {
  ChildProcess command(executable, args, clientEnvironment());
  const auto status = command.waitForExit(kCommandTimeout);
  if (!status || status->code != 0) {
    throw std::runtime_error(executable + " failed (" +
                             (status ? status->describe() : "still running") +
                             "): " + command.capturedStderr());
  }
  return command.capturedStdout();
}

std::string SwaySession::message(const std::vector<std::string>& args) const {
  return run("swaymsg", args);
}

std::vector<std::string> SwaySession::outputNames() const {
  const std::string outputsFile = runtimeDir_ + "/outputs.json";
  std::ofstream(outputsFile) << message({"-r", "-t", "get_outputs"});
  std::istringstream in(run("jq", {"-r", ".[].name", outputsFile}));
  std::vector<std::string> names;
  for (std::string name; std::getline(in, name);) {
    names.push_back(name);
  }
  return names;
}

std::string SwaySession::addOutput(int refreshRate) const {
  const std::vector<std::string> before = outputNames();
  message({"create_output"});
  for (const std::string& name : outputNames()) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      setRefreshRate(name, refreshRate);
      message({"output", name, "position", std::to_string(kScreenWidth * before.size()), "0"});
      return name;
    }
  }
  throw std::runtime_error("sway's create_output made no output");
}

void SwaySession::setRefreshRate(const std::string& name, int refreshRate) const {
  // swaymsg would take "--custom" for an option of its own.
  message({"--", "output", name, "mode", "--custom",
           std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "@" +
               std::to_string(refreshRate) + "Hz"});
}

std::optional<SwayWindow> SwaySession::findWindow(const std::string& appId,
                                                  std::chrono::milliseconds timeout) const {
  // sway may map a window before it has put its title bar above it, which moves it: the window
  // is where it stays for a while.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<SwayWindow> seen = findWindowOnce(appId);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kSettling);
    const std::optional<SwayWindow> now = findWindowOnce(appId);
    if (seen && now && seen->area == now->area && seen->title == now->title) {
      return now;
    }
    seen = now;
  }
  return std::nullopt;
}

std::optional<SwayWindow> SwaySession::findWindowOnce(const std::string& appId) const {
  // jq reads the tree from a file: a child's stdin is the test's own.
  const std::string treeFile = runtimeDir_ + "/tree.json";
  std::ofstream(treeFile) << message({"-r", "-t", "get_tree"});
  const std::string lines = run("jq", {"-r", kWindowsQuery, treeFile});
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    auto window = parseWindowLine(line);
    if (window && window->appId == appId && window->area.width > 0) {
      return window;
    }
  }
  return std::nullopt;
}

RgbImage SwaySession::grab(const Region& region) {
  if (!screenCopy_) {
    screenCopy_ = std::make_unique<ScreenCopy>(runtimeDir_ + "/" + waylandDisplay_);
  }
  return screenCopy_->grab(region);
}

void SwaySession::movePointerTo(double x, double y) const {
  message({"seat", "-", "cursor", "set", std::to_string(x), std::to_string(y)});
}

void SwaySession::pressLeftButton() const {
  message({"seat", "-", "cursor", "press", "button1"});
}

void SwaySession::releaseLeftButton() const {
  message({"seat", "-", "cursor", "release", "button1"});
}

void SwaySession::typeKey(const std::string& name) const {
  run("wtype", {"-k", name});
}

}  // namespace morvane::testing
