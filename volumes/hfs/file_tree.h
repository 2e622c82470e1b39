#pragma once
#include "volumes/file_tree.h"
#include "volumes/hfs/volume.h"

// The HFS volume as the file-system-neutral tree trakkel-files extracts
// from: each entry's path of Mac Roman names, its Finder info and dates,
// and both forks as byte extents of the volume, cut to their logical
// lengths. Its problems are the damage report's lines on the volume's
// structures (unplaced forks, B-tree problems, what may be missing).
namespace hfs {

volumes::FileTree ToFileTree(const Volume& volume);

}  // namespace hfs
