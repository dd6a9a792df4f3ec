#pragma once

#include <QString>
#include <cstdint>

namespace lumetta {

// The display text of a byte count: " b" below 1024, " Kb" (1024 bytes) below a
// million, " Mb" (1000000 bytes) above. Halves round away from zero and the
// decimal separator is always ".".
QString FmtFileSize(int64_t size);

}  // namespace lumetta
