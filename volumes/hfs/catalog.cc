/*
 * Supplies the catalog's own checks to the tree walk and turns the records that pass into structs.
 * The checks travel as function pointers in kCatalogRules; the two Read functions then take fields
 * from fixed offsets without looking at sizes, so the checks have to come first. A reader that
 * takes a new field must stay inside the size RecordSize gives for that type. Names and info
 * blocks are copied out of the disk bytes.
 */
#include "volumes/hfs/catalog.h"

#include <algorithm>

namespace hfs {
namespace {

constexpr std::size_t kKeyNameOffset = 5;  // in the key, after the length byte

std::string CheckKey(Bytes key) {
  if (key.size() < kKeyNameOffset + 1) {
    return "its key of " + std::to_string(key.size()) + " bytes is too short for a catalog key";
  }
  const std::size_t name_length = key[kKeyNameOffset];
  if (name_length > kMaxNameLength) {
    return "its name length " + std::to_string(name_length) + " is beyond 31";
  }
  // The fixed part takes 6 bytes, so a name of 31 needs a key of 37. A longer key passes, since
  // index keys are zero-padded and leaf keys may count a pad byte.
  if (kKeyNameOffset + 1 + name_length > key.size()) {
    return "its name of " + std::to_string(name_length) + " bytes runs past its key";
  }
  return "";
}

std::size_t RecordSize(std::uint8_t type) {
  switch (static_cast<CatalogRecordType>(type)) {
    case CatalogRecordType::kFolder:
      return 70;
    case CatalogRecordType::kFile:
      return 102;
    case CatalogRecordType::kFolderThread:
    case CatalogRecordType::kFileThread:
      return 46;
  }
  // 0 marks a type outside 1 to 4; CheckLeaf turns it into a message.
  return 0;
}

std::string CheckLeaf(Bytes, Bytes data) {
  if (data.empty()) return "it has no data";
  const std::size_t size = RecordSize(data[0]);
  if (size == 0) return "its record type " + std::to_string(data[0]) + " is unknown";
  if (data.size() < size) {
    return "its data of " + std::to_string(data.size()) + " bytes is short of the " +
           std::to_string(size) + " of its type";
  }
  // Byte 14 can be read because the data was just found to hold at least the 46 bytes of a thread.
  // With at most 31 bytes the name ends by 15 + 31 = 46.
  if ((data[0] == 3 || data[0] == 4) && data[14] > kMaxNameLength) {
    return "its thread name length " + std::to_string(data[14]) + " is beyond 31";
  }
  return "";
}

std::string Text(Bytes bytes, std::size_t offset, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, length);
}

std::array<std::uint8_t, 4> Code(Bytes bytes, std::size_t offset) {
  std::array<std::uint8_t, 4> code;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), 4, code.begin());
  return code;
}

std::array<std::uint8_t, 16> Info(Bytes bytes, std::size_t offset) {
  std::array<std::uint8_t, 16> info;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), 16, info.begin());
  return info;
}

}  // namespace

const RecordRules kCatalogRules = {CheckKey, CheckLeaf, 37};

CatalogKey ReadCatalogKey(Bytes key) {
  return {Be32(key, 1), Text(key, kKeyNameOffset + 1, key[kKeyNameOffset])};
}

CatalogRecord ReadCatalogRecord(const LeafRecord& record) {
  CatalogRecord result;
  result.key = ReadCatalogKey(record.key);
  const Bytes d = record.data;
  result.type = static_cast<CatalogRecordType>(d[0]);
  switch (result.type) {
    case CatalogRecordType::kFolder:
      // Filled by position, so the order must match the members of FolderRecord. Bytes 18-21 are
      // passed over.
      result.folder = {Be16(d, 2),  Be16(d, 4),  Be32(d, 6), Be32(d, 10),
                       Be32(d, 14), Info(d, 22), Info(d, 38)};
      break;
    case CatalogRecordType::kFile: {
      FileRecord& f = result.file;
      f.flags = d[2];
      f.type = Code(d, 4);
      f.creator = Code(d, 8);
      f.finder_flags = Be16(d, 12);
      f.id = Be32(d, 20);
      f.data_logical_length = Be32(d, 26);
      f.data_physical_length = Be32(d, 30);
      f.resource_logical_length = Be32(d, 36);
      f.resource_physical_length = Be32(d, 40);
      f.created = Be32(d, 44);
      f.modified = Be32(d, 48);
      f.data_extents = ReadExtentRecord(d, 74);
      f.resource_extents = ReadExtentRecord(d, 86);
      // Bytes 4-19 again, raw: they include the type, creator and flags taken above.
      f.finder_info = Info(d, 4);
      f.extended_finder_info = Info(d, 56);
      break;
    }
    case CatalogRecordType::kFolderThread:
    case CatalogRecordType::kFileThread:
      result.thread = {Be32(d, 10), Text(d, 15, d[14])};
      break;
  }
  return result;
}

}  // namespace hfs
