// Turns a probed source, a destination and a profile's parameters into the converter's command
// line, with the picture geometry and the free output name. The conversion start calls it once
// per run; it keeps no state.
#pragma once

#include "configuration/profile_params.h"
#include "engine/command_line.h"
#include "media/media_info.h"

#include <string>

class CCommandLineBuilder {
public:
    // destination may be replaced by a free name when the profile asks not to overwrite.
    static CCommandLine BuildCommandLine(const CMediaInfo& media, std::string& destination,
                                         const CProfileParams& params);

    // "W*H": false when there is no '*' or it comes first; the numbers default to 0.
    static bool ParseFrameSize(const std::string& text, int& nWidth, int& nHeight);
    // "A:B" as A / B, otherwise a decimal ratio (0 when unreadable), in single precision.
    static float ParseAspectRatio(const std::string& text);
    static int GreatestCommonDivisor(int a, int b);
    // True when the frame's own width/height is within 0.05 of the wanted aspect, or when either
    // text is missing or the size unreadable.
    static bool IsAspectClose(const std::string& sizeText, const std::string& aspectText);

    // "-aspect ..." or empty text when no option is due.
    static std::string BuildAspectOption(const CMediaInfo& media, const CProfileParams& params);
    // "-s ..." alone or followed by padding or cropping, or empty text when no size is due.
    static std::string BuildSizeOption(const CMediaInfo& media, const CProfileParams& params);
    static std::string BuildPlainSize(const std::string& sizeText);
    static std::string BuildPaddedSize(const CMediaInfo& media, const std::string& sizeText,
                                       const std::string& aspectText);
    static std::string BuildCroppedSize(const CMediaInfo& media, const std::string& sizeText,
                                        const std::string& aspectText);

    // The first free name beside path: title, title+postfix, title+postfix(1), ... Creates
    // nothing.
    static std::string MakeUniqueOutputPath(const std::string& path, const std::string& postfix);
    // The name that attempt nAttempt of that rule tries: 0 the path itself, 1 title+postfix,
    // 2 title+postfix(1), ...; a title too long for a file name is shortened to fit.
    static std::string MakeCandidatePath(const std::string& path, const std::string& postfix,
                                         int nAttempt);
};
