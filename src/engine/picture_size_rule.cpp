#include "engine/picture_size_rule.h"

#include "platform/string_util.h"

namespace {

struct CEncoderRule {
    const char* m_name;
    CPictureSizeRule m_rule;
};

// Measured with Debian 12's ffmpeg 5.1 at yuv420p. x264 and x265 refuse odd sides, x265 anything
// under 16x16; the WMV encoders refuse an odd width; libtheora writes pictures narrower than 18
// that ffmpeg's Theora decoder rejects. MPEG-4 part 2, Sorenson, VP9 and the picture encoders
// take any size, H.263 only its five standard sizes (the 3GP profile's frame is one of them).
const CEncoderRule RULES[] = {
    {"libx264", {true, true, 2, 2}},      {"libx265", {true, true, 16, 16}},
    {"wmv1", {true, false, 2, 1}},        {"wmv2", {true, false, 2, 1}},
    {"libtheora", {false, false, 18, 1}},
};

int RoundSide(int nSide, bool bEven) {
    return bEven && nSide % 2 != 0 ? nSide - 1 : nSide;
}

} // namespace

CPictureSizeRule CPictureSizeRule::For(const std::string& encoder) {
    for (const auto& entry : RULES) {
        if (CStringUtil::EqualsNoCase(encoder, entry.m_name)) {
            return entry.m_rule;
        }
    }
    return {};
}

void CPictureSizeRule::RoundDown(int& nWidth, int& nHeight) const {
    nWidth = RoundSide(nWidth, m_bEvenWidth);
    nHeight = RoundSide(nHeight, m_bEvenHeight);
}

bool CPictureSizeRule::IsLargeEnough(int nWidth, int nHeight) const {
    return nWidth >= m_nMinWidth && nHeight >= m_nMinHeight;
}
