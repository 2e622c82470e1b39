// Any mode argument: only the four exact mode words are modes.
#include "converter/mode.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view mode = fuzz::AsText(data, size);
  const std::int16_t result = converter::TestMode(mode);
  // The whole input is compared, its length included, so "Mr", "mrx" and "mr" with a NUL behind it
  // must all come out as kNoMode.
  const bool to_raw = mode == "mr" || mode == "MR";
  const bool to_container = mode == "rm" || mode == "RM";
  fuzz::Check(result == converter::kNoMode || result == converter::kContainerToRaw ||
                  result == converter::kRawToContainer,
              "mode outside 0, 1, 2", mode);
  // Comparing two truths catches a missed word as well as one wrongly accepted; "rm" must fail
  // this test's both sides.
  fuzz::Check((result == converter::kContainerToRaw) == to_raw, "container-to-raw mode wrong",
              mode);
  fuzz::Check((result == converter::kRawToContainer) == to_container, "raw-to-container mode wrong",
              mode);
  return 0;
}
