/*
 * Turns the text of libwayland's protocol trace into a timeline of one window's surface: buffers
 * attached, frame callbacks answered, refresh rates of its output, and pointer moves. The text is
 * first cut into timed messages. One pass over them finds the surface's id, and a second files the
 * matching messages by time.
 */
#include "support/wayland_debug_log.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace morvane::testing {
namespace {

// libwayland prints the time as milliseconds modulo 2^32, with three decimals: "[ 870216.077]".
constexpr double kTimeWraps = 4294967296.0;

struct Line {
  WindowSurfaceLog::Time at;
  // The message after the time: " -> " before a request, an event as it is.
  std::string message;
};

std::vector<Line> linesOf(const std::string& said) {
  std::vector<Line> lines;
  std::istringstream in(said);
  double wraps = 0;
  double last = 0;
  for (std::string text; std::getline(in, text);) {
    const auto close = text.find(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos) {
      continue;
    }
    const double printed = std::strtod(text.c_str() + 1, nullptr);
    // Only a drop of more than half the range is a wrap; a small step back is kept as printed.
    // After 4294967290, a printed 5 becomes 4294967301.
    if (printed < last - kTimeWraps / 2) {
      wraps += kTimeWraps;
    }
    last = printed;
    lines.push_back({WindowSurfaceLog::Time(wraps + printed), text.substr(close + 1)});
  }
  return lines;
}

}  // namespace

WindowSurfaceLog readWindowSurfaceLog(const std::string& said) {
  const std::vector<Line> lines = linesOf(said);
  const std::regex xdgSurface(R"(get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\))");
  std::string surface;
  for (const Line& line : lines) {
    std::smatch match;
    if (std::regex_search(line.message, match, xdgSurface)) {
      // The first surface given an xdg_surface wins; later windows are left out.
      surface = match[1].str();
      break;
    }
  }
  WindowSurfaceLog log;
  if (surface.empty()) {
    return log;
  }
  // A null buffer, which unmaps the surface, is traced as nil and so does not count as a picture.
  const std::string attach = "-> " + surface + ".attach(wl_buffer@";
  const std::string frameRequest = "-> " + surface + ".frame(new id ";
  const std::string enter = surface + ".enter(";
  const std::string leave = surface + ".leave(";
  const std::regex mode(R"(^ (wl_output@\d+)\.mode\((\d+), -?\d+, -?\d+, (-?\d+)\))");
  std::map<std::string, int> refreshOf;
  std::string outputOn;
  // Frame callbacks asked for and not yet answered; a callback's id is used again once answered.
  std::set<std::string> frameCallbacks;
  for (const Line& line : lines) {
    const std::string& message = line.message;
    std::smatch match;
    if (message.find(attach) != std::string::npos) {
      log.pictures.push_back(line.at);
    } else if (const auto request = message.find(frameRequest); request != std::string::npos) {
      const auto id = request + frameRequest.size();
      frameCallbacks.insert(message.substr(id, message.find(')', id) - id));
    } else if (const auto done = message.find(".done(");
               done != std::string::npos &&
               frameCallbacks.erase(message.substr(1, done - 1)) == 1) {
      log.picturesShown.push_back(line.at);
    } else if (const auto entered = message.find(enter); entered != std::string::npos) {
      const auto output = entered + enter.size();
      outputOn = message.substr(output, message.find(')', output) - output);
      const auto found = refreshOf.find(outputOn);
      // The rate is in millihertz, as wl_output reports it, and 0 while the output's mode has not
      // been seen.
      log.refreshRates.push_back({line.at, found == refreshOf.end() ? 0 : found->second});
    } else if (const auto left = message.find(leave); left != std::string::npos) {
      const auto output = left + leave.size();
      // When a window enters a second output before leaving the first, the first one's leave must
      // not clear the second.
      if (message.substr(output, message.find(')', output) - output) == outputOn) {
        outputOn.clear();
      }
    } else if (message.find(".mode(") != std::string::npos &&
               std::regex_search(message, match, mode)) {
      // Only the current mode's refresh counts; an output may list others.
      if ((std::stoi(match[2].str()) & 1) != 0) {
        const int refresh = std::stoi(match[3].str());
        refreshOf[match[1].str()] = refresh;
        // A mode change under the window starts a new rate without any enter event.
        if (match[1].str() == outputOn) {
          log.refreshRates.push_back({line.at, refresh});
        }
      }
    } else if (message.starts_with(" wl_pointer@") &&
               (message.find(".enter(") != std::string::npos ||
                message.find(".motion(") != std::string::npos)) {
      log.pointerMoves.push_back(line.at);
    }
  }
  return log;
}

}  // namespace morvane::testing
