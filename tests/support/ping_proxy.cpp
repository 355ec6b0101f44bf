/*
 * Relays Wayland messages between one client and a compositor, and lets a test slip in a ping of
 * its own and wait for the pong. The thread in run() forwards whole messages with their
 * descriptors and reads the client's requests to learn the id of its xdg_wm_base object. ping()
 * stores a serial and wakes the thread through a pipe; the thread sends it, notes the pong that
 * comes back and wakes waitForPong(). The object id, the pending serial and the last pong are
 * shared under mutex_. Until the client has bound xdg_wm_base, there is nothing to ping.
 */
#include "support/ping_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace morvane::testing {

namespace {

// The wire: each message is its object's id, then its size in bytes (high 16 bits) and opcode
// (low 16 bits), then its arguments, in 32-bit words of this machine's byte order.
constexpr std::uint32_t kDisplayId = 1;
// Opcodes are numbered per interface, and separately for requests and events, so a value has a
// meaning only together with the object it is addressed to.
constexpr std::uint16_t kGetRegistry = 1;
constexpr std::uint16_t kRegistryBind = 0;
constexpr std::uint16_t kShellPong = 3;
constexpr std::uint16_t kShellPing = 0;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kMostDescriptors = 28;

// Copied bytewise because the offset into the buffer need not be aligned. The caller makes sure
// that four bytes are there.
std::uint32_t wordAt(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// What one read from a socket brought: bytes and the descriptors that came with them.
struct Chunk {
  std::vector<char> bytes;
  // Open descriptors that the receiver of the chunk now owns; run() queues them, and send() closes
  // them.
  std::vector<int> descriptors;
};

bool receive(int fd, Chunk& chunk) {
  std::array<char, 4096> data;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * kMostDescriptors)> control{};
  iovec io{data.data(), data.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  // Close-on-exec is set as the descriptors arrive, so a child process started meanwhile does not
  // inherit them. A count of 0 is the peer's close and, like an error, returns false.
  const ssize_t count = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  if (count <= 0) {
    return false;
  }
  chunk.bytes.assign(data.data(), data.data() + count);
  // run() reuses one chunk, so numbers left from the last read, perhaps closed by now, must not be
  // queued again.
  chunk.descriptors.clear();
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      // The length includes the control header: two descriptors leave 8 bytes after the
      // subtraction, which makes 2.
      const std::size_t received = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
      chunk.descriptors.insert(chunk.descriptors.end(), fds, fds + received);
    }
  }
  return true;
}

bool send(int fd, const std::vector<char>& bytes, std::vector<int>& descriptors) {
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * kMostDescriptors)> control{};
  iovec io{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  if (!descriptors.empty()) {
    message.msg_control = control.data();
    message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
  }
  // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
  // test program. A partial write counts as a failure too.
  const bool sent = sendmsg(fd, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  // The message carries its own references, so these copies are closed whether or not the send
  // worked, and the caller's list is left empty.
  for (const int descriptor : descriptors) {
    close(descriptor);
  }
  descriptors.clear();
  return sent;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero needs room as well, hence >=: a buffer of 108 bytes takes a path of 107.
  if (path.size() >= sizeof address.sun_path) {
    throw std::runtime_error("socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

PingProxy::PingProxy(const std::string& socketPath, const std::string& compositorPath)
    : compositorPath_(compositorPath) {
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(socketPath);
  // The socket listens before the constructor returns, so a client can connect at once, and the
  // thread starts only when the socket and the pipe are ready.
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on " + socketPath + ": " + std::strerror(errno));
  }
  thread_ = std::thread([this] { run(); });
}

PingProxy::~PingProxy() {
  // Set before the byte is written, so that the thread sees it when poll() wakes.
  stopping_ = true;
  [[maybe_unused]] const auto written = write(wake_[1], "x", 1);
  // The descriptors are closed only after the thread that polls them has ended.
  thread_.join();
  for (const int fd : {listener_, wake_[0], wake_[1]}) {
    close(fd);
  }
}

bool PingProxy::ping(std::uint32_t serial) {
  {
    const std::lock_guard lock(mutex_);
    if (shellId_ == 0) {
      return false;
    }
    // There is room for one serial: ping(7) and then ping(8) before the thread wakes send only 8.
    // True means queued, not yet sent.
    pingToSend_ = serial;
  }
  [[maybe_unused]] const auto written = write(wake_[1], "p", 1);
  return true;
}

// Only the latest pong is kept. One that came before this call counts at once, but a later pong
// with another serial replaces it.
bool PingProxy::waitForPong(std::uint32_t serial, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return lastPong_ == serial; });
}

void PingProxy::run() {
  pollfd accepting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  // Waiting in poll() rather than in accept4() lets the destructor end the thread when no client
  // ever connects.
  while (poll(accepting, 2, -1) >= 0 && !stopping_ && (accepting[0].revents & POLLIN) == 0) {
  }
  if (stopping_) {
    return;
  }
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  const int compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(compositorPath_);
  if (client < 0 || compositor < 0 ||
      connect(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return;
  }
  // 0 is no object's id in Wayland, so it stands for a registry not yet requested.
  std::uint32_t registryId = 0;
  // Messages are read whole before they pass, so that a ping goes in between two.
  std::vector<char> fromClient;
  std::vector<char> fromCompositor;
  // Descriptors wait here until a whole message passes and go out with that send, so they arrive
  // no later than the message that uses them.
  std::vector<int> clientDescriptors;
  std::vector<int> compositorDescriptors;
  Chunk chunk;
  for (;;) {
    pollfd ends[3] = {{client, POLLIN, 0}, {compositor, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(ends, 3, -1) < 0 || stopping_) {
      break;
    }
    if ((ends[2].revents & POLLIN) != 0) {
      char ignored[16];
      // One read may take several wake bytes; the serial under the lock is what counts, and a wake
      // without one sends nothing.
      [[maybe_unused]] const auto drained = read(wake_[0], ignored, sizeof ignored);
      std::optional<std::uint32_t> serial;
      std::uint32_t shell = 0;
      {
        const std::lock_guard lock(mutex_);
        serial = pingToSend_;
        pingToSend_.reset();
        shell = shellId_;
      }
      // Sent after the lock is released, so a slow client does not hold up ping() or
      // waitForPong().
      if (serial) {
        // The size is 12 bytes: 8 of header and 4 for the serial.
        const std::uint32_t words[3] = {shell, (12u << 16) | kShellPing, *serial};
        std::vector<char> ping(reinterpret_cast<const char*>(words),
                               reinterpret_cast<const char*>(words) + sizeof words);
        std::vector<int> none;
        send(client, ping, none);
      }
    }
    // A hang-up is read as well, so that receive() returns false and the loop ends instead of
    // poll() returning at once forever.
    if ((ends[0].revents & (POLLIN | POLLHUP)) != 0) {
      if (!receive(client, chunk)) {
        break;
      }
      fromClient.insert(fromClient.end(), chunk.bytes.begin(), chunk.bytes.end());
      clientDescriptors.insert(clientDescriptors.end(), chunk.descriptors.begin(),
                               chunk.descriptors.end());
      std::size_t whole = 0;
      // `whole` counts the bytes of complete messages. With 20 bytes buffered and two messages of
      // 12, the first moves it to 12 and the second, with 8 bytes there, waits for the next read.
      while (fromClient.size() - whole >= kHeaderBytes) {
        const std::uint32_t object = wordAt(fromClient, whole);
        const std::uint32_t sizeAndOpcode = wordAt(fromClient, whole + 4);
        const std::size_t size = sizeAndOpcode >> 16;
        const auto opcode = static_cast<std::uint16_t>(sizeAndOpcode & 0xFFFF);
        // A size below the header's is not stepped over; a size of 0 would keep this loop in place
        // forever.
        if (size < kHeaderBytes || fromClient.size() - whole < size) {
          break;
        }
        const std::size_t arguments = whole + kHeaderBytes;
        if (object == kDisplayId && opcode == kGetRegistry) {
          registryId = wordAt(fromClient, arguments);
        } else if (object == registryId && registryId != 0 && opcode == kRegistryBind) {
          // The arguments are a number, the string's length with its terminating zero, the string
          // padded to whole words, the version and the new id. For "xdg_wm_base" the length is 12,
          // already a multiple of 4, so the id lies 8 + 12 + 4 = 24 bytes in; a length of 14 would
          // pad to 16.
          const std::uint32_t length = wordAt(fromClient, arguments + 4);
          const std::string_view interface(fromClient.data() + arguments + 8,
                                           length > 0 ? length - 1 : 0);
          const std::size_t padded = (length + 3) / 4 * 4;
          if (interface == "xdg_wm_base") {
            const std::lock_guard lock(mutex_);
            shellId_ = wordAt(fromClient, arguments + 8 + padded + 4);
          }
        } else {
          const std::lock_guard lock(mutex_);
          // Any pong on this object is noted, also one that answers the compositor's own ping, and
          // it still passes on to the compositor.
          if (object == shellId_ && shellId_ != 0 && opcode == kShellPong) {
            lastPong_ = wordAt(fromClient, arguments);
            changed_.notify_all();
          }
        }
        whole += size;
      }
      std::vector<char> passing(fromClient.begin(),
                                fromClient.begin() + static_cast<std::ptrdiff_t>(whole));
      fromClient.erase(fromClient.begin(), fromClient.begin() + static_cast<std::ptrdiff_t>(whole));
      if (!passing.empty() && !send(compositor, passing, clientDescriptors)) {
        break;
      }
    }
    if ((ends[1].revents & (POLLIN | POLLHUP)) != 0) {
      if (!receive(compositor, chunk)) {
        break;
      }
      fromCompositor.insert(fromCompositor.end(), chunk.bytes.begin(), chunk.bytes.end());
      compositorDescriptors.insert(compositorDescriptors.end(), chunk.descriptors.begin(),
                                   chunk.descriptors.end());
      std::size_t whole = 0;
      // Events are only measured, not interpreted; stopping at message ends keeps an inserted ping
      // from splitting one.
      while (fromCompositor.size() - whole >= kHeaderBytes) {
        const std::size_t size = wordAt(fromCompositor, whole + 4) >> 16;
        if (size < kHeaderBytes || fromCompositor.size() - whole < size) {
          break;
        }
        whole += size;
      }
      std::vector<char> passing(fromCompositor.begin(),
                                fromCompositor.begin() + static_cast<std::ptrdiff_t>(whole));
      fromCompositor.erase(fromCompositor.begin(),
                           fromCompositor.begin() + static_cast<std::ptrdiff_t>(whole));
      if (!passing.empty() && !send(client, passing, compositorDescriptors)) {
        break;
      }
    }
  }
  // What is still queued was never handed to send(), so it is closed here.
  for (const int fd : clientDescriptors) {
    close(fd);
  }
  for (const int fd : compositorDescriptors) {
    close(fd);
  }
  // Closing both ends passes the end of one side on to the other.
  close(client);
  close(compositor);
}

}  // namespace morvane::testing
