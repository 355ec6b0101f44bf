// A Wayland compositor's socket with a go-between: one client connects to it as to the
// compositor, and everything passes through both ways unchanged, descriptors too, except that
// the test can slip in an xdg_wm_base ping, as a compositor sends one when it wonders whether
// the client is alive, and see the client's pong come back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace morvane::testing {

class PingProxy {
 public:
  // Listens on `socketPath` for one client and joins it to the compositor at `compositorPath`.
  // Throws std::runtime_error if the socket cannot be made.
  PingProxy(const std::string& socketPath, const std::string& compositorPath);
  ~PingProxy();
  PingProxy(const PingProxy&) = delete;
  PingProxy& operator=(const PingProxy&) = delete;

  // Sends the client a ping with `serial` once it has bound xdg_wm_base; false if it has not.
  bool ping(std::uint32_t serial);
  // Waits for the client's pong of `serial`.
  bool waitForPong(std::uint32_t serial, std::chrono::milliseconds timeout);

 private:
  void run();

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::string compositorPath_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t shellId_ = 0;
  std::optional<std::uint32_t> pingToSend_;
  std::optional<std::uint32_t> lastPong_;
  std::thread thread_;
};

}  // namespace morvane::testing
