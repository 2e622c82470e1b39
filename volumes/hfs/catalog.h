#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "volumes/hfs/btree.h"
#include "volumes/hfs/master_directory_block.h"

// The catalog B-tree: one leaf record for every folder and file, and a
// thread record for every folder.
//
//   key
//   off  size  field
//     0     1  key length (bytes after itself; leaf keys vary and may count a
//              pad byte, index keys are always 37 with the name zero-padded)
//     1     1  reserved
//     2     4  parent ID: the folder that holds the entry
//     6   1+n  name: length byte n <= 31, then n Mac Roman bytes
//
// Keys sort by parent ID, then by name without regard to case. A thread's
// key is (the folder's own ID, empty name), so it comes before the folder's
// entries. The root folder has ID 2 and the key (1, the volume name). IDs
// 1-15 are reserved (1 the root's parent, 3 the extents file, 4 the catalog
// file, 5 the bad block file); the first ordinary ID is 16.
//
// Data: byte 0 the record type, byte 1 reserved, then
//
//   type 1, folder (70 bytes)              type 2, file (102 bytes)
//   off  size  field                       off  size  field
//     2     2  flags                         2     1  flags (bit 0 locked)
//     4     2  valence (entries in it)       3     1  file type (0)
//     6     4  folder ID                     4    16  Finder info: file type 4,
//    10     4  created                                creator 4, flags 2,
//    14     4  modified                               location 4, folder 2
//    18     4  backed up                    20     4  file ID
//    22    16  Finder info                  24     2  first data block (stale)
//    38    16  extended Finder info         26     4  data fork logical length
//    54    16  reserved                     30     4  data fork physical length
//                                           34     2  first resource block
//   type 3 folder thread, 4 file thread     36     4  resource logical length
//   (46 bytes)                              40     4  resource physical length
//   off  size  field                        44   4,4  created, modified
//     2     8  reserved                     52     4  backed up
//    10     4  parent ID                    56    16  extended Finder info
//    14    32  name (length byte + 31)      72     2  clump size
//                                           74    12  data fork first extents
//                                           86    12  resource fork first extents
//                                           98     4  reserved
//
// A folder's full path follows the parent IDs up to the root, by the folder
// records (key parent and name, data folder ID) and the folder threads (key
// folder ID, data parent and name). File threads are optional: hfsutils
// writes none, and nothing here needs them.
namespace hfs {

inline constexpr std::uint32_t kRootParentId = 1;
inline constexpr std::uint32_t kRootFolderId = 2;
inline constexpr std::uint32_t kExtentsFileId = 3;
inline constexpr std::uint32_t kCatalogFileId = 4;
inline constexpr std::uint32_t kFirstUserId = 16;
inline constexpr std::size_t kMaxNameLength = 31;

enum class CatalogRecordType : std::uint8_t {
  kFolder = 1,
  kFile = 2,
  kFolderThread = 3,
  kFileThread = 4,
};

struct CatalogKey {
  std::uint32_t parent_id = 0;
  std::string name;  // Mac Roman bytes
};

struct FolderRecord {
  std::uint16_t flags = 0;
  std::uint16_t valence = 0;
  std::uint32_t id = 0;
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  std::array<std::uint8_t, 16> finder_info{};           // DInfo, bytes 22-37
  std::array<std::uint8_t, 16> extended_finder_info{};  // DXInfo, bytes 38-53
};

struct FileRecord {
  std::uint8_t flags = 0;
  std::array<std::uint8_t, 4> type{};
  std::array<std::uint8_t, 4> creator{};
  std::uint16_t finder_flags = 0;
  std::uint32_t id = 0;
  std::uint32_t data_logical_length = 0;
  std::uint32_t data_physical_length = 0;
  std::uint32_t resource_logical_length = 0;
  std::uint32_t resource_physical_length = 0;
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  ExtentRecord data_extents{};
  ExtentRecord resource_extents{};
  std::array<std::uint8_t, 16> finder_info{};           // FInfo, bytes 4-19
  std::array<std::uint8_t, 16> extended_finder_info{};  // FXInfo, bytes 56-71
};

struct ThreadRecord {
  std::uint32_t parent_id = 0;
  std::string name;  // Mac Roman bytes
};

struct CatalogRecord {
  CatalogKey key;
  CatalogRecordType type = CatalogRecordType::kFolder;
  FolderRecord folder;  // type kFolder
  FileRecord file;      // type kFile
  ThreadRecord thread;  // the two thread types
};

// The checks the tree walk applies to every catalog key and leaf record:
// the name fits its key and is at most 31 bytes, the record type is known
// and its data has the size of that type.
extern const RecordRules kCatalogRules;

// A key or leaf record that passed kCatalogRules.
CatalogKey ReadCatalogKey(Bytes key);
CatalogRecord ReadCatalogRecord(const LeafRecord& record);

}  // namespace hfs
