#include "support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace morvane::testing {

namespace {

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

std::vector<char*> nullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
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
  stderrFd_ = memfd_create("child-stderr", MFD_CLOEXEC);
  if (stderrFd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "memfd_create");
  }

  std::vector<std::string> argvStrings{executable};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  auto envStrings = mergedEnvironment(environment);
  const auto argv = nullTerminated(argvStrings);
  const auto envp = nullTerminated(envStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stderrFd_, STDERR_FILENO);
  const int error =
      posix_spawnp(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    close(stderrFd_);
    throw std::system_error(error, std::generic_category(), "cannot start " + executable);
  }
}

ChildProcess::~ChildProcess() {
  if (!exitStatus_) {
    kill(pid_, SIGTERM);
    if (!waitForExit(std::chrono::seconds(1))) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  close(stderrFd_);
}

std::optional<ExitStatus> ChildProcess::reapIfExited() {
  if (!exitStatus_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = toExitStatus(status);
    }
  }
  return exitStatus_;
}

std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reapIfExited() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return reapIfExited();
}

std::string ChildProcess::capturedStderr() const {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  ssize_t count = 0;
  while ((count = pread(stderrFd_, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

}  // namespace morvane::testing
