/*
 * Decodes the big-endian fields of a master directory block into a struct, each from its fixed
 * offset. ReadMasterDirectoryBlock reads the numbers and the name itself and leaves the first
 * extents of both B-tree files to ReadExtentRecord. Apart from the name's length nothing is
 * checked, so block counts and sizes come out as the disk has them.
 */
#include "volumes/hfs/master_directory_block.h"

#include <algorithm>

namespace hfs {

ExtentRecord ReadExtentRecord(Bytes bytes, std::size_t offset) {
  ExtentRecord record;
  for (std::size_t i = 0; i < record.size(); ++i) {
    // Extents lie 4 bytes apart: in the record at 134, the third has its start at 142 and its
    // count at 144.
    record[i].start_block = Be16(bytes, offset + 4 * i);
    record[i].block_count = Be16(bytes, offset + 4 * i + 2);
  }
  return record;
}

MasterDirectoryBlock ReadMasterDirectoryBlock(Bytes sector) {
  const Bytes mdb = sector.first(kMdbSize);
  MasterDirectoryBlock result;
  result.signature = Be16(mdb, 0);
  result.created = Be32(mdb, 2);
  result.modified = Be32(mdb, 6);
  result.attributes = Be16(mdb, 10);
  result.root_files = Be16(mdb, 12);
  result.bitmap_start = Be16(mdb, 14);
  result.allocation_block_count = Be16(mdb, 18);
  result.allocation_block_size = Be32(mdb, 20);
  result.allocation_start = Be16(mdb, 28);
  result.next_catalog_id = Be32(mdb, 30);
  result.free_blocks = Be16(mdb, 34);
  // A length byte beyond the 27 bytes the field holds is cut to the field.
  const std::size_t name_length = std::min<std::size_t>(mdb[36], 27);
  // The name follows its length byte at 36; a zero byte within the length is kept, as the count
  // and not a terminator ends it.
  result.name.assign(reinterpret_cast<const char*>(mdb.data()) + 37, name_length);
  result.file_count = Be32(mdb, 84);
  result.folder_count = Be32(mdb, 88);
  result.extents_file_size = Be32(mdb, 130);
  result.extents_file_extents = ReadExtentRecord(mdb, 134);
  result.catalog_file_size = Be32(mdb, 146);
  result.catalog_file_extents = ReadExtentRecord(mdb, 150);
  return result;
}

}  // namespace hfs
