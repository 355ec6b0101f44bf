#include "warm_server.h"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "results_table.h"

namespace morvane::bench {

namespace {

constexpr auto kWindowsGoneTimeout = std::chrono::seconds(5);

}  // namespace

WarmServer::WarmServer(const testing::FrameMatcher& matcher)
    : matcher_(matcher), probe_(server_.display()) {
  parkPointer(probe_);
}

double WarmServer::firstFrameMs(const Subject& subject) {
  // The subject ends with the value that started it (SIGTERM, SIGKILL a second later if need be)
  // and its windows go once the server notices.
  const double ms = startAndWaitForFirstFrame(subject, server_.display(), probe_, matcher_).ms;
  waitUntilNoWindowShows(subject);
  return ms;
}

// Otherwise the next subject's probe could see this one's frame.
void WarmServer::waitUntilNoWindowShows(const Subject& subject) {
  const auto deadline = std::chrono::steady_clock::now() + kWindowsGoneTimeout;
  while (!probe_.viewableTopLevelWindows().empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error(subject.name + "'s windows stayed on the screen after it ended");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void WarmServer::firstFrameRounds(const std::vector<Subject>& subjects, int rounds,
                                  const std::function<void(const Subject&, double ms)>& record) {
  for (int round = 0; round <= rounds; ++round) {
    for (const auto& subject : rotated(subjects, round)) {
      const double ms = firstFrameMs(subject);
      std::cerr << "first frame on the warm server, round " << round
                << (round == 0 ? " (warm-up)" : "") << ", " << subject.name << ": " << format(ms, 1)
                << " ms\n";
      if (round > 0) {
        record(subject, ms);
      }
    }
  }
}

}  // namespace morvane::bench
