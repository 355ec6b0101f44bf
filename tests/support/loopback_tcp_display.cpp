/*
 * Picks a display number whose loopback port can be bound, starts socat to forward that port to
 * the local display's Unix socket, and holds the constructor until a trial connection succeeds.
 * loopbackPort() serves both probes: a bind finds a free port, a connect finds a listener.
 */
#include "support/loopback_tcp_display.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace morvane::testing {
namespace {

// X servers listen for display N on TCP port 6000 + N.
constexpr int kFirstPort = 6000;
// Above the numbers Xvfb's -displayfd hands out first, below the ports of other services.
constexpr int kFirstDisplayTried = 300;
// With the base port, the search covers ports 6300 to 6999.
constexpr int kLastDisplayTried = 999;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Whether a socket could be bound to, or connected to, 127.0.0.1:port.
bool loopbackPort(int port, bool connectToIt) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  const sockaddr_in address = loopback(port);
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  const bool done =
      connectToIt ? connect(fd, raw, sizeof address) == 0 : bind(fd, raw, sizeof address) == 0;
  // After a bind this releases the port, so that socat can take it.
  close(fd);
  return done;
}

}  // namespace

int unusedLoopbackDisplayNumber() {
  for (int number = kFirstDisplayTried; number <= kLastDisplayTried; ++number) {
    if (loopbackPort(kFirstPort + number, false)) {
      return number;
    }
  }
  throw std::runtime_error("no free TCP port for an X display on 127.0.0.1");
}

LoopbackTcpDisplay::LoopbackTcpDisplay(const std::string& localDisplay) {
  const int number = unusedLoopbackDisplayNumber();
  const int port = kFirstPort + number;
  // `fork` keeps socat listening after the trial connection below, which would otherwise use it
  // up. substr(1) drops the colon: ":5" leads to /tmp/.X11-unix/X5.
  forwarder_ = std::make_unique<ChildProcess>(
      "socat", std::vector<std::string>{
                   "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                   "UNIX-CONNECT:/tmp/.X11-unix/X" + localDisplay.substr(1)});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!loopbackPort(port, true)) {
    // A zero timeout only asks whether socat has ended, so a failed start is reported without
    // waiting out the deadline.
    if (forwarder_->waitForExit(std::chrono::milliseconds(0)) ||
        std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("socat does not listen on 127.0.0.1:" + std::to_string(port) +
                               "; its stderr:\n" + forwarder_->capturedStderr());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The name carries the display number, not the port: 300 stands for port 6300.
  display_ = "127.0.0.1:" + std::to_string(number);
}

}  // namespace morvane::testing
