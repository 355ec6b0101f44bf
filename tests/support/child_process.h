// A child process for tests and benchmarks: its output captured, killed and reaped by the
// destructor if it is still running, and killed by the kernel if the thread that started it dies
// first (a crashed or timed-out test leaves no X server or program behind, nor holds the pipes
// the test runner waits on).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvane::testing {

// How a child ended: exactly one of the two is set.
struct ExitStatus {
  std::optional<int> code;    // the process exited with this status
  std::optional<int> signal;  // a signal ended the process

  bool operator==(const ExitStatus&) const = default;
  // "exit code 3" or "signal 11 (Segmentation fault)", for failure messages.
  std::string describe() const;
};

class ChildProcess {
 public:
  // Starts `executable` (looked up on PATH when it has no slash) with `args` after argv[0], in this
  // process's environment with `environment` added or overriding (e.g. {{"DISPLAY", ":3"}}).
  // stdout and stderr go to memory files read by capturedStdout() and capturedStderr().
  // Throws std::system_error when the executable cannot be started.
  ChildProcess(const std::string& executable, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {});
  // Sends SIGTERM, gives the child a second to exit, then SIGKILL; always reaps it.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Waits up to `timeout` for the child to end; nullopt if it is still running. Once it has ended,
  // every call returns the same status at once.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

  // Everything the child wrote to stdout or stderr so far.
  std::string capturedStdout() const;
  std::string capturedStderr() const;

 private:
  std::optional<ExitStatus> reapIfExited();
  void closeCaptures();

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  std::optional<ExitStatus> exitStatus_;
};

}  // namespace morvane::testing
