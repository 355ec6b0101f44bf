#include "support/xvfb_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include "support/time_scale.h"

namespace morvane::testing {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  Pipe() {
    int fds[2];
    // Only the write end may reach Xvfb; the read end must not leak into it or other children.
    if (pipe(fds) != 0 || fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe");
    }
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  ~Pipe() {
    closeWriteEnd();
    close(readEnd);
  }
  void closeWriteEnd() {
    if (writeEnd >= 0) {
      close(writeEnd);
      writeEnd = -1;
    }
  }
};

// Xvfb writes the display number followed by a newline to the -displayfd descriptor once it
// accepts connections; end of file means it gave up.
std::string readDisplayNumber(int fd) {
  std::string text;
  const auto timeout = scaledTimeout(kStartTimeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
      throw XvfbStartError("Xvfb did not report a display within " +
                           std::to_string(timeout.count() / 1000) + " s");
    }
    char buffer[32];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      throw XvfbStartError("Xvfb exited before reporting a display");
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

XvfbServer::XvfbServer(const XvfbOptions& options) {
  Pipe displayPipe;
  const std::string screen = std::to_string(kScreenWidth * options.scale) + "x" +
                             std::to_string(kScreenHeight * options.scale) + "x24";
  // -noreset keeps keyboard remappings and the server state alive when the last client leaves,
  // which happens between a test's program runs.
  std::vector<std::string> args{"-displayfd", std::to_string(displayPipe.writeEnd),
                                "-screen",    "0",
                                screen,       "-nolisten",
                                "tcp",        "-noreset"};
  if (!options.sharedMemory) {
    args.insert(args.end(), {"-extension", "MIT-SHM"});
  }
  try {
    process_ = std::make_unique<ChildProcess>("Xvfb", args);
  } catch (const std::system_error& e) {
    throw XvfbStartError(std::string("cannot start Xvfb: ") + e.what());
  }
  displayPipe.closeWriteEnd();

  try {
    // Appended rather than ":" + number, which trips a false -Wrestrict in GCC 12 at -O2.
    display_ = std::string(":").append(readDisplayNumber(displayPipe.readEnd));
  } catch (const XvfbStartError& e) {
    throw XvfbStartError(e.what() + std::string("; its stderr:\n") + process_->capturedStderr());
  }

  Display* connection = XOpenDisplay(display_.c_str());
  if (connection == nullptr) {
    throw XvfbStartError("Xvfb reported " + display_ + " but refuses connections; its stderr:\n" +
                         process_->capturedStderr());
  }
  XCloseDisplay(connection);
}

}  // namespace morvane::testing
