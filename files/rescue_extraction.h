#pragma once
#include "rescue/files/files_folder.h"

// trakkel-rescue --extract through trakkel-files' own extraction: the
// first volume of the rescued image (a diskette holds one) into the work
// folder the rescue names, in the default forms (AppleDouble companions,
// damaged files kept).
namespace files {

rescue::FilesExtracted ExtractForRescue(const rescue::FilesRequest& request);

}  // namespace files
