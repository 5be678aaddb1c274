#include "engine/stream_map.h"

#include "platform/string_util.h"

#include <array>
#include <string_view>

namespace {

// The muxers that write a picture stream as the file's cover: ID3 APIC, the MP4 family's covr,
// FLAC's picture block. Others would make it a one-frame video or refuse it.
constexpr std::array COVER_FORMATS = {"mp3", "ipod", "mp4", "mov", "flac"};
// Every one of those takes these picture codecs as they are.
constexpr std::array COVER_CODECS = {"mjpeg", "png"};

template <size_t N> bool Holds(const std::array<const char*, N>& names, const std::string& name) {
    for (const std::string_view entry : names) {
        if (CStringUtil::EqualsNoCase(name, std::string(entry))) {
            return true;
        }
    }
    return false;
}

bool WritesVideo(const CProfileParams& params) {
    return params.m_typeCode != PROFILE_TYPE_AUDIO && params.m_disableVideo == 0;
}

// The first cover a sound output can keep as it is.
int KeptCover(const CMediaInfo& media, const CProfileParams& params) {
    if (params.m_typeCode != PROFILE_TYPE_AUDIO || !Holds(COVER_FORMATS, params.m_format)) {
        return CStreamMap::NONE;
    }
    for (const auto& [ordinal, cover] : media.m_covers) {
        if (Holds(COVER_CODECS, cover->m_codec)) {
            return cover->m_streamIndex;
        }
    }
    return CStreamMap::NONE;
}

} // namespace

CStreamMap CStreamMap::Choose(const CMediaInfo& media, const CProfileParams& params) {
    CStreamMap map;
    if (const auto video = media.m_videoStreams.find(0);
        WritesVideo(params) && video != media.m_videoStreams.end()) {
        map.m_nVideo = video->second->m_streamIndex;
    }
    map.m_nCover = KeptCover(media, params);
    return map;
}

std::vector<std::string> CStreamMap::MapOptions() const {
    std::vector<std::string> options;
    if (m_nVideo != NONE) {
        options.push_back("-map 0:V:0");
    }
    if (m_nCover != NONE) {
        options.push_back("-map 0:" + std::to_string(m_nCover));
    }
    return options;
}
