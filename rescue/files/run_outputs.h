#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "rescue/settings.h"

// Every file a rescue writes (IMAGE or the work file, its map, the form's
// file beside it, a batch's reports and summary.csv, the files folder of
// --extract and its manifest) is checked before the run begins, as the other
// programs check theirs (common/file_identity.h): none may be the drive's
// medium under any name (a link, another node of its device, a loop device
// over it), a standard stream, or another of the run's outputs. A name that
// holds nothing yet is compared by its spelling, so the map and the form's
// file can't be written over one another, nor where the disk will be.
namespace rescue {

enum class OutputRole { kImage, kMap, kForm, kReport, kSummary, kFiles };

struct RunOutput {
  OutputRole role;
  std::string path;
};

// IMAGE, the map and the form's file of a single rescue (a batch names
// its images after their volumes, in names no file holds).
std::vector<RunOutput> RescueOutputs(const Settings& settings);

// "" or the refusal. `image`, when given, is what the open IMAGE is (a
// file made for this run has no name to compare before it exists).
std::string CheckOutputs(const Settings& settings, const std::vector<RunOutput>& outputs,
                         const std::optional<common::FileIdentity>& image = std::nullopt);

}  // namespace rescue
