#include "platform/product_version.h"

// Defined for this file alone, so a new version rebuilds one file.
#ifndef BRIMVALE_VERSION
#error "BRIMVALE_VERSION comes from the project's version in CMakeLists.txt"
#endif

const char* CProductVersion::GetVersion() {
    return BRIMVALE_VERSION;
}
