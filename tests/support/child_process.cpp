/*
 * Runs a program as a child process and keeps what it writes and how it ends. The constructor
 * points the child's output at two in-memory files and returns only once the program has been
 * started, or throws the error that prevented it. The captures can be read while the child runs or
 * after it ends. Waiting polls without blocking and stores the exit status once; the destructor
 * relies on that stored status to know whether a child is left to stop.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "support/time_scale.h"

extern char** environ;

namespace morvane::testing {

namespace {

// Inherited entries whose name is overridden are left out, so no name from the overrides appears
// twice.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    if (!overrides.contains(std::string(name))) {
      merged.emplace_back(text);
    }
  }
  for (const auto& [name, value] : overrides) {
    merged.push_back(name + "=" + value);
  }
  return merged;
}

// The pointers lead into the strings' own buffers, so the strings must outlive the result and stay
// unchanged. The closing null is what exec takes as the end of the list.
std::vector<char*> nullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

std::string readCapture(int fd) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  ssize_t count = 0;
  // The child's output descriptor shares its file offset with this one. Reading at an explicit
  // offset leaves that shared position alone, so a running child goes on writing at the end.
  while ((count = pread(fd, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

ExitStatus toExitStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    return {.code = std::nullopt, .signal = WTERMSIG(waitStatus)};
  }
  return {.code = WEXITSTATUS(waitStatus), .signal = std::nullopt};
}

}  // namespace

std::string ExitStatus::describe() const {
  if (signal) {
    return "signal " + std::to_string(*signal) + " (" + strsignal(*signal) + ")";
  }
  return "exit code " + std::to_string(code.value_or(-1));
}

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment) {
  stdoutFd_ = memfd_create("child-stdout", MFD_CLOEXEC);
  stderrFd_ = memfd_create("child-stderr", MFD_CLOEXEC);
  int execFailure[2];
  if (stdoutFd_ < 0 || stderrFd_ < 0 || pipe2(execFailure, O_CLOEXEC) != 0) {
    const int error = errno;
    closeCaptures();
    throw std::system_error(error, std::generic_category(), "cannot capture a child's output");
  }

  // All that allocates memory is done before the fork: in the child, a lock held by another thread
  // of the parent would never be released.
  std::vector<std::string> argvStrings{executable};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  auto envStrings = mergedEnvironment(environment);
  const auto argv = nullTerminated(argvStrings);
  const auto envp = nullTerminated(envStrings);
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the death signal was set up, no signal would come; the changed
    // parent id reveals that, and the program is not started.
    if (getppid() == parent && dup2(stdoutFd_, STDOUT_FILENO) >= 0 &&
        dup2(stderrFd_, STDERR_FILENO) >= 0) {
      execvpe(argv[0], argv.data(), envp.data());
    }
    const int error = errno;
    [[maybe_unused]] const auto written = write(execFailure[1], &error, sizeof error);
    _exit(127);
  }
  const int forkError = errno;
  // The parent's write end must be closed before the read. A successful exec closes the child's
  // end, so the read then finds end of file; a failed one delivers the error number instead.
  close(execFailure[1]);
  int execError = 0;
  const bool execFailed =
      pid_ > 0 && read(execFailure[0], &execError, sizeof execError) == sizeof execError;
  close(execFailure[0]);
  if (pid_ < 0 || execFailed) {
    if (execFailed) {
      // The destructor does not run when a constructor throws, so the failed child is reaped and
      // the captures are closed here.
      waitpid(pid_, nullptr, 0);
    }
    closeCaptures();
    throw std::system_error(pid_ < 0 ? forkError : execError, std::generic_category(),
                            "cannot start " + executable);
  }
}

void ChildProcess::closeCaptures() {
  for (const int fd : {stdoutFd_, stderrFd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

ChildProcess::~ChildProcess() {
  // A child already reaped must not be signalled, since its process id may by now belong to
  // another process.
  if (!exitStatus_) {
    kill(pid_, SIGTERM);
    if (!waitForExit(std::chrono::seconds(1))) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  closeCaptures();
}

std::optional<ExitStatus> ChildProcess::reapIfExited() {
  if (!exitStatus_) {
    int status = 0;
    // A child can be reaped only once, so its status is stored for later calls. While it still
    // runs, waitpid returns 0 here and nothing is stored.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = toExitStatus(status);
    }
  }
  return exitStatus_;
}

std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  while (!reapIfExited() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look catches a child that ended during the final sleep, and makes a timeout of zero a
  // plain check.
  return reapIfExited();
}

std::string ChildProcess::capturedStdout() const {
  return readCapture(stdoutFd_);
}

std::string ChildProcess::capturedStderr() const {
  return readCapture(stderrFd_);
}

}  // namespace morvane::testing
