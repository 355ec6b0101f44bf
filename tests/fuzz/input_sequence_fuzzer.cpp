// libFuzzer over the same entry points as the input-space property test: the
// fuzzer's bytes become passes of key presses, pointer moves, clicks and
// double-clicks for the real handlers and main routine. An unsound state ends
// the process, and libFuzzer keeps the input that led to it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "input_space/input_sequence_run.h"

namespace morvane::input_space {
namespace {

class FuzzedInput final : public InputSource {
 public:
  explicit FuzzedInput(FuzzedDataProvider& data) : data_(data) {}

  bool nextPass(std::vector<PendingInput>& events) override {
    if (data_.remaining_bytes() == 0) {
      return false;
    }
    const auto count = data_.ConsumeIntegral<std::uint8_t>();
    for (int i = 0; i < count && data_.remaining_bytes() > 0; ++i) {
      events.push_back(event());
    }
    return true;
  }

 private:
  PendingInput event() {
    switch (data_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return PendingInput::keyPress(data_.ConsumeIntegral<std::uint16_t>());
      case 1: {
        const auto x = static_cast<float>(data_.ConsumeIntegral<int>());
        return PendingInput::pointerMove(x, static_cast<float>(data_.ConsumeIntegral<int>()));
      }
      case 2:
        return PendingInput::click();
      default:
        return PendingInput::doubleClick();
    }
  }

  FuzzedDataProvider& data_;
};

}  // namespace
}  // namespace morvane::input_space

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace morvane::input_space;
  FuzzedDataProvider data(bytes, size);
  FuzzedInput input(data);
  const RunOutcome run = runInputSequence(input);
  if (run.fault) {
    std::fprintf(stderr, "unsound: %s\n", run.fault->c_str());
    std::abort();
  }
  return 0;
}
