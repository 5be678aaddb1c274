// Writes what the probe found in a source, as plain "key: value" lines or as one JSON object,
// for `brimvale-cli probe`.
#pragma once

#include "media/media_info.h"

#include <string>

class CMediaInfoWriter {
public:
    static std::string ToText(const CMediaInfo& info);
    static std::string ToJson(const CMediaInfo& info);
};
