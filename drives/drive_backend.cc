#include "drives/drive_backend.h"

namespace drives {
namespace {

// Stands for the table the system installed; never applied to a medium.
const dparms kSystemTable = {0xAF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};

}  // namespace

HeldParamVector::HeldParamVector() : table_(&kSystemTable) {}

}  // namespace drives
