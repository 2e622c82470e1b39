#pragma once
#include <string>
#include <vector>

#include "volumes/hfs/volume.h"

// A listing of the whole volume, folder by folder, as lines of text (no
// line ends): each folder's path and a colon, its entries in catalog order,
// an empty line; the root first, then every folder below it, depth first,
// each after the folder that holds it. Entries:
//
//   f  TYPE/CREA  <data fork length>  <resource fork length>  NAME
//   d  <valence> item(s)  NAME
//
// the lengths right-aligned in 10 columns, a folder's valence (the entries
// its record counts) padded so that all names start in column 39
// (counting characters: a type code may hold a non-ASCII one), e.g.
//
//   Disk:
//   f  TEXT/ttxt         511           0  Read Me
//   d  2 items                            Letters
//
//   Disk:Letters:
//   ...
//
// Type and creator show their bytes as Mac Roman characters, a control
// byte as '.'. Names and paths are as DisplayName writes them. Entries whose
// folder the catalog no longer shows follow in sections of their own,
// headed "<unknown folder ID>:" (or the part of the path that is known), by
// folder ID.
//
// The listing shows what the catalog still holds and says nothing of what
// could not be read: a damaged volume's problems, unplaced forks and
// possibly missing entries are the lines of DamageReport(volume, {}).
namespace hfs {

std::vector<std::string> Listing(const Volume& volume);

}  // namespace hfs
