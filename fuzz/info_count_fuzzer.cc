// Any bytes as the text of an info file: the count reader must give a count
// in range or a refusal, never a crash, and agree with what the writers of
// both programs put into the file.
#include "common/info_file.h"
#include "common/split_names.h"
#include "fuzz/fuzz_input.h"

namespace {

using Status = common::InfoCount::Status;

void CheckResult(const common::InfoCount& result, std::string_view text) {
  switch (result.status) {
    case Status::kOk:
      fuzz::Check(result.count >= 0 && result.count <= common::kMaxParts, "kOk count out of range",
                  text);
      break;
    case Status::kOutOfRange:
      fuzz::Check(result.count < 0 || result.count > common::kMaxParts,
                  "kOutOfRange count in range", text);
      break;
    case Status::kNoCount:
      break;
    case Status::kCantOpen:
    case Status::kNotAFile:
    case Status::kReadError:
      fuzz::Broken("a text parse reported a file failure", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const common::InfoCount result = common::ParseInfoCount(text);
  CheckResult(result, text);

  // Nothing after the count is read: what follows a line end never changes
  // a count that was found.
  if (result.status == Status::kOk) {
    const std::string longer = std::string(text) + "\n" + std::string(text);
    const common::InfoCount again = common::ParseInfoCount(longer);
    fuzz::Check(again.status == Status::kOk && again.count == result.count,
                "text after the count changed it", text);
  }

  // What either writer puts into the file reads back as its count.
  std::string_view rest = text;
  const int parts = static_cast<std::uint16_t>(fuzz::TakeInt16(rest)) % (common::kMaxParts + 1);
  for (const std::string& written :
       {common::ImagerInfoText(parts), common::SplitterInfoText(parts)}) {
    const common::InfoCount read = common::ParseInfoCount(written);
    fuzz::Check(read.status == Status::kOk && read.count == parts,
                "a written count reads back wrong", written);
  }
  return 0;
}
