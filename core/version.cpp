#include "core/version.h"

namespace core {

// The build gives the value (core/CMakeLists.txt), to this file alone, so
// that a new version compiles one file again.
const char* version() { return KARVEN_VERSION; }

}  // namespace core
