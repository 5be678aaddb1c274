// The conversion engine's surroundings: where the converter and working files live, whether
// extended decoding (Avisynth scripts, RealVideo decoders) is on, and the one-time library
// set-up at start-up. Process-wide, created on first use.
#pragma once

#include <string>

class CConvertEnvironment {
public:
    static CConvertEnvironment* GetInstance();
    static void ReleaseInstance();

    // Sets the process-wide "libraries ready" flag once; registers our own decoders only when
    // extended decoding is on. Returns 1.
    int Initialize();
    static bool IsInitialized();

    // The application folder, which holds the converter program "convert".
    std::string GetConverterFolder() const;
    // Empty: working files go to the system's temporary folder.
    std::string GetWorkFolder() const;
    bool IsExtendedDecodingEnabled() const { return false; }
    bool NeedsAvisynth(const std::string& sourcePath) const;

private:
    CConvertEnvironment() = default;
};
