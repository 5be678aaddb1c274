/*
 * Looks up crf scales in a fixed table that lasts as long as the program, so a returned pointer
 * stays valid and the caller never frees it.
 */
#include "protocol/quality_range.h"

#include <algorithm>
#include <array>

namespace {

const std::array<CQualityRange, 3> RANGES = {{
    {"libx264", 0, 51, 6},
    {"libx265", 0, 51, 6},
    // The profiles give -b:v 0 with it, so the crf alone rules.
    {"libvpx-vp9", 0, 63, 8},
}};

} // namespace

const CQualityRange* CQualityRange::Find(const std::string& encoder) {
    const auto it = std::find_if(RANGES.begin(), RANGES.end(), [&](const CQualityRange& range) {
        return range.m_strEncoder == encoder;
    });
    return it == RANGES.end() ? nullptr : &*it;
}

const CQualityRange* CQualityRange::FindFor(const std::vector<std::string>& args) {
    std::string encoder;
    bool bCrf = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "-vn") {
            // Dropped video wins wherever it stands, even after a crf and an encoder were seen.
            return nullptr;
        }
        bCrf = bCrf || name == "-crf" || name == "-sameq";
        if ((name == "-vcodec" || name == "-c:v" || name == "-codec:v") && i + 1 < args.size()) {
            // Overwritten by later options: "-c:v libx264 -crf 28 -c:v libx265" ends with the
            // libx265 row.
            encoder = args[i + 1];
        }
    }
    return bCrf ? Find(encoder) : nullptr;
}
