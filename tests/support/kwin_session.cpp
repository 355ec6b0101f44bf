/*
 * Builds a private desktop from three child processes, a session bus, KWin and a pointer helper,
 * started in that order through setpriv as user 65534. A window is placed by a script sent over
 * the bus, and its position comes back as a line in KWin's stderr. Pixels come back as the stdout
 * of a helper run for each grab, while pointer commands go down a named pipe and are answered on
 * the stdout of the one lasting pointer helper. The sockets, pipe, script and program copies share
 * one runtime folder, so it is made before the processes and removed after them.
 */
#include "support/kwin_session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "support/time_scale.h"

namespace morvane::testing {

namespace {

using namespace std::chrono_literals;

// The constructor counts this twice: once for the bus, then once for KWin and the pointer
// together.
constexpr auto kStartTimeout = 20s;
constexpr auto kCommandTimeout = 10s;
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;
// KWin as root would own the runtime folder's sockets; `nobody` runs it, its bus and the
// clients KWin checks. KWin lets a client use its fake input only if it can read which program
// the client runs, which it cannot of another user's processes.
constexpr const char* kUnprivileged = "65534";
// Both the socket's file name in the runtime folder, which the constructor waits for, and the
// clients' WAYLAND_DISPLAY.
constexpr const char* kWaylandDisplay = "wayland-kwin";

// The line the placing script prints for the window it placed.
constexpr const char* kPlacedMark = "morvane-window ";

// Gives the arguments for setpriv, whose own options must stand before the program's name. With
// --pdeathsig=KILL the kernel kills the program when its parent dies, so a crashed test leaves no
// KWin running.
std::vector<std::string> asUnprivileged(const std::string& executable,
                                        const std::vector<std::string>& args) {
  std::vector<std::string> all{"--reuid=" + std::string(kUnprivileged),
                               "--regid=" + std::string(kUnprivileged), "--clear-groups",
                               "--pdeathsig=KILL", executable};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The script moves the window's frame but reports its buffer geometry, for example "morvane-window
// 100 80 640 480". `appId` lands inside a quoted string of the script as it is, so it must hold no
// quotation mark or backslash. Every window of that class is moved and prints a line.
std::string placingScript(const std::string& appId, int x, int y) {
  return "for (const w of workspace.clientList()) {\n"
         "  if (w.resourceClass == \"" +
         appId +
         "\") {\n"
         "    const g = w.frameGeometry;\n"
         "    w.frameGeometry = {x: " +
         std::to_string(x) + ", y: " + std::to_string(y) +
         ", width: g.width, height: g.height};\n"
         "    const b = w.bufferGeometry;\n"
         "    print(\"" +
         kPlacedMark +
         "\" + b.x + \" \" + b.y + \" \" + b.width + \" \" + b.height);\n"
         "  }\n"
         "}\n";
}

// The client area the placing script printed last in `log`, if any.
std::optional<Region> lastPlaced(const std::string& log) {
  const auto at = log.rfind(kPlacedMark);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  // The mark ends in a space, so reading starts at the first number; whatever follows the fourth
  // is ignored.
  std::istringstream in(log.substr(at + std::string(kPlacedMark).size()));
  Region area;
  if (!(in >> area.x >> area.y >> area.width >> area.height)) {
    return std::nullopt;
  }
  return area;
}

}  // namespace

KwinSession::KwinSession(double outputScale) {
  std::string folder = (std::filesystem::temp_directory_path() / "morvane-kwin-XXXXXX").string();
  // mkdtemp fills in the X's in the string's own buffer and makes the folder with mode 0700. A
  // failure throws directly, since there is nothing to clean up yet.
  if (mkdtemp(folder.data()) == nullptr) {
    throw KwinStartError("cannot make a runtime folder for KWin");
  }
  runtimeDir_ = folder;
  // A constructor that throws never reaches the destructor, so this does the cleaning. KWin's log
  // is taken first, because it goes with `kwin_`. It always throws: no code after a call to it
  // runs.
  const auto giveUp = [this](const std::string& reason) {
    const std::string logged = kwin_ ? kwin_->capturedStderr() : "";
    pointer_.reset();
    kwin_.reset();
    bus_.reset();
    if (pointerPipe_ >= 0) {
      close(pointerPipe_);
    }
    std::filesystem::remove_all(runtimeDir_);
    throw KwinStartError(reason + (logged.empty() ? "" : "; KWin said:\n" + logged));
  };
  // Debian gives kwin_wayland a file capability (CAP_SYS_RESOURCE, to raise its own limits),
  // and a container whose bounding set lacks it cannot execute the file at all (EPERM). A copy
  // has no capability and runs the same. The helpers are copied too: the unprivileged user may
  // not reach the build's folder.
  const std::string kwin = runtimeDir_ + "/kwin_wayland";
  std::error_code copyError;
  std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, copyError);
  for (const char* helper : {MORVANE_KWIN_POINTER, MORVANE_KWIN_SCREENSHOT}) {
    // A successful copy_file clears the error code, so copying on after a failure would hide that
    // failure.
    if (!copyError) {
      std::filesystem::copy_file(helper, helperPath(helper), copyError);
    }
  }
  const std::string fifo = runtimeDir_ + "/pointer";
  if (copyError || mkfifo(fifo.c_str(), 0600) != 0) {
    giveUp(
        "cannot copy kwin_wayland and the helpers or make the pointer's pipe: is "
        "kwin-wayland installed?");
  }
  // The runtime folder must belong to the user that runs KWin, and be theirs alone.
  const uid_t unprivileged = static_cast<uid_t>(std::stoi(kUnprivileged));
  // Giving files to another user takes root's rights, so the test itself must run with them.
  bool given = chown(runtimeDir_.c_str(), unprivileged, unprivileged) == 0;
  for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_)) {
    given = given && chown(entry.path().c_str(), unprivileged, unprivileged) == 0;
  }
  if (!given) {
    giveUp("cannot give the runtime folder to the unprivileged user");
  }
  const std::string busSocket = runtimeDir_ + "/bus";
  try {
    bus_ = std::make_unique<ChildProcess>(
        "setpriv",
        asUnprivileged("dbus-daemon",
                       {"--session", "--nofork", "--address=unix:path=" + busSocket}),
        std::map<std::string, std::string>{});
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!std::filesystem::exists(busSocket)) {
      // The wait both paces the loop and notices a bus that ended early.
      if (bus_->waitForExit(20ms) || std::chrono::steady_clock::now() >= deadline) {
        giveUp("the session bus did not start: " + bus_->capturedStderr());
      }
    }
    // KWin's screenshots, scripts and fake input are for the clients it trusts (by their desktop
    // files), or for any without the permission checks.
    std::map<std::string, std::string> environment = clientEnvironment();
    // insert leaves keys that are already there untouched, which is why WAYLAND_DISPLAY is
    // assigned separately below.
    environment.insert({{"HOME", runtimeDir_},
                        {"XDG_CONFIG_HOME", runtimeDir_ + "/config"},
                        {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                        {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"},
                        // What scripts print is a debug message of its own category.
                        {"QT_LOGGING_RULES", "kwin_scripting.debug=true"}});
    // KWin is to create that socket, not connect to it as a client.
    environment["WAYLAND_DISPLAY"] = "";
    kwin_ = std::make_unique<ChildProcess>(
        "setpriv",
        asUnprivileged(kwin, {"--virtual", "--width", std::to_string(kScreenWidth), "--height",
                              std::to_string(kScreenHeight), "--scale", std::to_string(outputScale),
                              "--socket", kWaylandDisplay, "--no-lockscreen",
                              "--no-global-shortcuts", "--no-kactivities"}),
        environment);
  } catch (const std::system_error& e) {
    // Only std::system_error arrives here; the KwinStartError that giveUp throws inside the try is
    // not one and passes through.
    giveUp(std::string("cannot start KWin: ") + e.what());
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // KWin takes clients once its socket is there, and scripts once its scripting is on the bus.
  const auto takesScripts = [this] {
    try {
      // The answer itself does not matter: a call that succeeds shows that the scripting object is
      // on the bus.
      callKwin({"/Scripting", "org.kde.kwin.Scripting.isScriptLoaded", "string:place"});
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  };
  // The socket is checked first, so no dbus-send is run before it exists.
  while (!std::filesystem::exists(runtimeDir_ + "/" + kWaylandDisplay) || !takesScripts()) {
    const auto status = kwin_->waitForExit(20ms);
    if (status || std::chrono::steady_clock::now() >= deadline) {
      giveUp(status ? "KWin ended (" + status->describe() + ")" : "KWin did not start in time");
    }
  }
  // Open for reading and writing, the pipe takes commands before the pointer reads them.
  pointerPipe_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (pointerPipe_ < 0) {
    giveUp("cannot open the pointer's pipe");
  }
  pointer_ = std::make_unique<ChildProcess>(
      "setpriv", asUnprivileged(helperPath(MORVANE_KWIN_POINTER), {fifo}), clientEnvironment());
  while (pointer_->capturedStdout() != "ready\n") {
    const auto status = pointer_->waitForExit(20ms);
    if (status || std::chrono::steady_clock::now() >= deadline) {
      giveUp("the pointer did not start: " + pointer_->capturedStderr());
    }
  }
}

KwinSession::~KwinSession() {
  if (pointerPipe_ >= 0) {
    // This is the pipe's only writer, so closing it lets the helper's reading loop meet the end of
    // its input.
    close(pointerPipe_);
  }
  pointer_.reset();
  kwin_.reset();
  bus_.reset();
  // With an error code remove_all does not throw for a file it cannot remove, which in a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir_, ignored);
}

// KWin's own environment starts from this too, and the helpers and dbus-send run in it, so a
// change here reaches them all.
std::map<std::string, std::string> KwinSession::clientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtimeDir_},
          {"WAYLAND_DISPLAY", kWaylandDisplay},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeDir_ + "/bus"},
          {"DISPLAY", ""}};
}

std::string KwinSession::log() const {
  return kwin_->capturedStderr();
}

std::string KwinSession::runAsCompositorUser(const std::string& executable,
                                             const std::vector<std::string>& args) const {
  ChildProcess command("setpriv", asUnprivileged(executable, args), clientEnvironment());
  const auto status = command.waitForExit(kCommandTimeout);
  // An empty status means the command was still running at the timeout.
  if (!status || status->code != 0) {
    throw std::runtime_error(executable + " failed (" +
                             (status ? status->describe() : "still running") +
                             "): " + command.capturedStderr());
  }
  return command.capturedStdout();
}

// Only the file name is kept, so the helpers need names that differ from each other and from
// kwin_wayland.
std::string KwinSession::helperPath(const std::string& built) const {
  return runtimeDir_ + "/" + std::filesystem::path(built).filename().string();
}

void KwinSession::callKwin(const std::vector<std::string>& pathMethodAndArgs) const {
  // --print-reply makes dbus-send wait for the answer and fail on an error reply; without it a
  // refused call would pass unnoticed.
  std::vector<std::string> args{"--session", "--print-reply", "--dest=org.kde.KWin"};
  args.insert(args.end(), pathMethodAndArgs.begin(), pathMethodAndArgs.end());
  runAsCompositorUser("dbus-send", args);
}

std::optional<Region> KwinSession::placeWindow(const std::string& appId, int placeX, int placeY,
                                               std::chrono::milliseconds timeout) const {
  const std::string script = runtimeDir_ + "/place.js";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before KWin loads it.
  std::ofstream(script) << placingScript(appId, placeX, placeY);
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  while (std::chrono::steady_clock::now() < deadline) {
    // Marks where the log ends now, so that a line from an earlier round is not taken for this
    // one's.
    const std::size_t logged = log().size();
    callKwin(
        {"/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + script, "string:place"});
    callKwin({"/Scripting", "org.kde.kwin.Scripting.start"});
    // The script runs in KWin's next pass: its line follows the call.
    std::optional<Region> placed;
    // Waits up to ten times 50 ms, half a second, for the line.
    for (int tries = 0; tries < 10 && !placed; ++tries) {
      std::this_thread::sleep_for(50ms);
      placed = lastPlaced(log().substr(logged));
    }
    // Frees the name "place" for the next round's loadScript.
    callKwin({"/Scripting", "org.kde.kwin.Scripting.unloadScript", "string:place"});
    // Only an exact match counts: asked for 100 80, a report of 100 110 leads to another round.
    if (placed && placed->x == placeX && placed->y == placeY) {
      return placed;
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// `region` is logical but the image is in device pixels: at scale 1.5 an area of 100x50 gives
// 150x75, or 33750 bytes of RGB.
RgbImage KwinSession::grab(const Region& region) const {
  const std::string ppm =
      runAsCompositorUser(helperPath(MORVANE_KWIN_SCREENSHOT),
                          {std::to_string(region.x), std::to_string(region.y),
                           std::to_string(region.width), std::to_string(region.height)});
  std::istringstream in(ppm);
  std::string magic;
  RgbImage image;
  int maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  // Takes exactly the one newline after 255; skipping whitespace with >> could swallow pixel bytes
  // that look like it.
  in.get();
  const auto at = static_cast<std::size_t>(in.tellg());
  const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 3;
  // A header that did not parse leaves `maximum` at 0 and is refused here.
  if (magic != "P6" || maximum != 255 || ppm.size() - at != bytes) {
    throw std::runtime_error("KWin's screenshot is no picture of the area");
  }
  image.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
  return image;
}

void KwinSession::point(const std::string& command) const {
  const std::string line = command + "\n";
  if (write(pointerPipe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("cannot send the pointer " + command);
  }
  ++pointerCommandsSent_;
  std::string expected;
  // The helper's whole output is compared, so after the second command it must be "ready", "done",
  // "done", and the helper may print nothing else on stdout.
  for (int done = 0; done < pointerCommandsSent_; ++done) {
    expected += "done\n";
  }
  const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
  while (pointer_->capturedStdout() != "ready\n" + expected) {
    if (pointer_->waitForExit(5ms) || std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("the pointer did not take " + command + ": " +
                               pointer_->capturedStderr());
    }
  }
}

void KwinSession::movePointerTo(double x, double y) const {
  std::ostringstream command;
  // Seventeen digits bring a double back unchanged; the default six would send 1234.5678 as
  // 1234.57.
  command.precision(17);
  command << "move " << x << " " << y;
  point(command.str());
}

void KwinSession::pressLeftButton() const {
  point("press");
}

void KwinSession::releaseLeftButton() const {
  point("release");
}

}  // namespace morvane::testing
