// The product's version, from project(brimvale VERSION ...) in the top-level CMakeLists.txt, for
// the programs' --version.
#pragma once

class CProductVersion {
public:
    // "1.0".
    static const char* GetVersion();
};
