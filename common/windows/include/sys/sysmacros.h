#pragma once
// major, minor and makedev are in common/windows/posix_names.h.
