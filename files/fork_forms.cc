/*
 * Describes a Mac file in AppleDouble, AppleSingle or MacBinary form as a Layout: header bytes
 * made here, with markers where a fork's content belongs. Only the fork lengths are needed, so no
 * fork is read to build one. Container lays out the two Apple forms from a list of entries, while
 * MacBinary takes its header from the images library. Assemble replaces the markers with real
 * bytes in memory.
 */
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
// The lowest signed 32-bit value, which Since2000 therefore never gives for a real date.
constexpr std::uint32_t kUnknownDate = 0x80000000;

// Highest byte first: 0x00051607 goes out as 00 05 16 07.
void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// An entry of AppleSingle or AppleDouble: bytes made here, or a fork.
struct Entry {
  std::uint32_t id;
  std::string bytes;
  Piece::Kind fork = Piece::Kind::kBytes;
  std::uint64_t fork_length = 0;

  std::uint64_t Length() const { return fork == Piece::Kind::kBytes ? bytes.size() : fork_length; }
};

Entry Fork(std::uint32_t id, Piece::Kind kind, std::uint64_t length) {
  return {id, "", kind, length};
}

Layout Container(std::uint32_t magic, const std::vector<Entry>& entries) {
  std::string header;
  Put32(header, magic);
  Put32(header, kVersion2);
  header.append(16, '\0');
  header += static_cast<char>(entries.size() >> 8);
  header += static_cast<char>(entries.size() & 0xFF);
  // The fixed part is 4 + 4 + 16 + 2 = 26 bytes, and each entry's descriptor takes 12. Two entries
  // put the first content at 50; if that is 32 bytes long, the second starts at 82.
  std::uint64_t offset = 26 + 12 * entries.size();
  for (const Entry& entry : entries) {
    Put32(header, entry.id);
    Put32(header, static_cast<std::uint32_t>(offset));
    Put32(header, static_cast<std::uint32_t>(entry.Length()));
    offset += entry.Length();
  }
  Layout layout{{Piece::Kind::kBytes, std::move(header)}};
  // Content must follow in the order the offsets were counted, without gaps. Neighbouring byte
  // entries join the header's piece, so AppleDouble comes out as just two pieces.
  for (const Entry& entry : entries) {
    if (entry.fork != Piece::Kind::kBytes) {
      layout.push_back({entry.fork, ""});
    } else if (layout.back().kind == Piece::Kind::kBytes) {
      layout.back().bytes += entry.bytes;
    } else {
      layout.push_back({Piece::Kind::kBytes, entry.bytes});
    }
  }
  return layout;
}

std::string FinderInfo(const MacFile& file) {
  return {reinterpret_cast<const char*>(file.finder_info.data()), file.finder_info.size()};
}

std::uint32_t Since2000(std::uint32_t mac_date) {
  if (mac_date == 0) return kUnknownDate;
  const std::int64_t seconds = std::int64_t{MacDateToLocalUnix(mac_date)} - kUnixTo2000;
  // The lower bound leaves out INT32_MIN, the pattern of kUnknownDate. Dates before 2000 are
  // negative: one second before it gives -1, stored as 0xFFFFFFFF.
  if (seconds < INT32_MIN + 1 || seconds > INT32_MAX) return kUnknownDate;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds));
}

}  // namespace

// Has no data fork entry, since that fork is the main file itself.
Layout AppleDouble(const MacFile& file) {
  return Container(kAppleDoubleMagic, {{9, FinderInfo(file)},
                                       Fork(2, Piece::Kind::kResourceFork, file.resource_length)});
}

Layout AppleSingle(const MacFile& file) {
  std::string dates;
  Put32(dates, Since2000(file.created));
  Put32(dates, Since2000(file.modified));
  Put32(dates, kUnknownDate);  // backed up
  Put32(dates, kUnknownDate);  // accessed
  std::string info(4, '\0');
  // The lowest bit of a 32-bit value stored highest byte first.
  info[3] = file.locked ? 1 : 0;
  return Container(kAppleSingleMagic, {{3, file.name},
                                       {8, dates},
                                       {9, FinderInfo(file)},
                                       {10, info},
                                       Fork(2, Piece::Kind::kResourceFork, file.resource_length),
                                       Fork(1, Piece::Kind::kDataFork, file.data_length)});
}

Layout MacBinary(const MacFile& file) {
  images::MacBinaryFile header;
  header.name = file.name;
  std::copy_n(file.finder_info.begin(), 4, header.type.begin());
  std::copy_n(file.finder_info.begin() + 4, 4, header.creator.begin());
  // Finder information holds the type in bytes 0-3, the creator in 4-7 and the flags in 8-9, high
  // byte first.
  header.finder_flags = static_cast<std::uint16_t>(file.finder_info[8] << 8 | file.finder_info[9]);
  header.data_length = static_cast<std::uint32_t>(file.data_length);
  header.resource_length = static_cast<std::uint32_t>(file.resource_length);
  header.created = file.created;
  header.modified = file.modified;
  const auto bytes = images::MacBinaryHeader(header);
  // LayoutsOf takes the empty layout as its sign to use AppleSingle.
  if (!bytes) return {};
  return {{Piece::Kind::kBytes, std::string(bytes->begin(), bytes->end())},
          {Piece::Kind::kDataFork, ""},
          {Piece::Kind::kBytes, std::string(images::MacBinaryPadding(file.data_length), '\0')},
          {Piece::Kind::kResourceFork, ""},
          {Piece::Kind::kBytes, std::string(images::MacBinaryPadding(file.resource_length), '\0')}};
}

// The result agrees with its header only if both strings have the lengths the layout was made
// with.
std::string Assemble(const Layout& layout, const std::string& data, const std::string& resource) {
  std::string out;
  for (const Piece& piece : layout) {
    out += piece.kind == Piece::Kind::kBytes      ? piece.bytes
           : piece.kind == Piece::Kind::kDataFork ? data
                                                  : resource;
  }
  return out;
}

}  // namespace files
