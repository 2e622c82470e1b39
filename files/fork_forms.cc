#include "files/fork_forms.h"

#include <algorithm>
#include <vector>

#include "files/mac_time.h"
#include "images/macbinary.h"

namespace files {
namespace {

constexpr std::uint32_t kAppleSingleMagic = 0x00051600;
constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
constexpr std::uint32_t kVersion2 = 0x00020000;
constexpr std::int64_t kUnixTo2000 = 946684800;
constexpr std::uint32_t kUnknownDate = 0x80000000;

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

struct Entry {
  std::uint32_t id;
  std::string bytes;
};

std::string Container(std::uint32_t magic, const std::vector<Entry>& entries) {
  std::string out;
  Put32(out, magic);
  Put32(out, kVersion2);
  out.append(16, '\0');
  out += static_cast<char>(entries.size() >> 8);
  out += static_cast<char>(entries.size() & 0xFF);
  std::uint32_t offset = static_cast<std::uint32_t>(26 + 12 * entries.size());
  for (const Entry& entry : entries) {
    Put32(out, entry.id);
    Put32(out, offset);
    Put32(out, static_cast<std::uint32_t>(entry.bytes.size()));
    offset += static_cast<std::uint32_t>(entry.bytes.size());
  }
  for (const Entry& entry : entries) out += entry.bytes;
  return out;
}

std::string FinderInfo(const MacFile& file) {
  return {reinterpret_cast<const char*>(file.finder_info.data()), file.finder_info.size()};
}

std::uint32_t Since2000(std::uint32_t mac_date) {
  if (mac_date == 0) return kUnknownDate;
  const std::int64_t seconds = std::int64_t{MacDateToLocalUnix(mac_date)} - kUnixTo2000;
  if (seconds < INT32_MIN + 1 || seconds > INT32_MAX) return kUnknownDate;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds));
}

}  // namespace

std::string AppleDouble(const MacFile& file) {
  return Container(kAppleDoubleMagic, {{9, FinderInfo(file)}, {2, file.resource}});
}

std::string AppleSingle(const MacFile& file) {
  std::string dates;
  Put32(dates, Since2000(file.created));
  Put32(dates, Since2000(file.modified));
  Put32(dates, kUnknownDate);  // backed up
  Put32(dates, kUnknownDate);  // accessed
  std::string info(4, '\0');
  info[3] = file.locked ? 1 : 0;
  return Container(kAppleSingleMagic, {{3, file.name},
                                       {8, dates},
                                       {9, FinderInfo(file)},
                                       {10, info},
                                       {2, file.resource},
                                       {1, file.data}});
}

std::string MacBinary(const MacFile& file) {
  images::MacBinaryFile header;
  header.name = file.name;
  std::copy_n(file.finder_info.begin(), 4, header.type.begin());
  std::copy_n(file.finder_info.begin() + 4, 4, header.creator.begin());
  header.finder_flags = static_cast<std::uint16_t>(file.finder_info[8] << 8 | file.finder_info[9]);
  header.data_length = static_cast<std::uint32_t>(file.data.size());
  header.resource_length = static_cast<std::uint32_t>(file.resource.size());
  header.created = file.created;
  header.modified = file.modified;
  const auto bytes = images::MacBinaryHeader(header);
  if (!bytes) return "";
  std::string out(bytes->begin(), bytes->end());
  out += file.data;
  out.append(images::MacBinaryPadding(file.data.size()), '\0');
  out += file.resource;
  out.append(images::MacBinaryPadding(file.resource.size()), '\0');
  return out;
}

}  // namespace files
