#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "images/image_forms.h"

// A rescued disk's image, read whole, and the files of other forms written
// from it.
namespace rescue {

// IMAGE's bytes, as many as it holds up to a whole disk (ddrescue's own
// images may end where its reading ended). Refused, with the whole
// message, when IMAGE can't be opened or read, is no regular file or is
// longer than a disk; the error's code is the errno where a call failed.
common::Result<std::vector<std::uint8_t>> ReadImage(const std::string& path);

// Writes the form's file of `disk` at `path` (in one step, see
// whole_file.h); on a failure, its reason.
std::optional<common::Error> WriteConverted(const std::string& path, images::ImageForm form,
                                            const std::vector<std::uint8_t>& disk,
                                            const images::DiskFacts& facts);

}  // namespace rescue
