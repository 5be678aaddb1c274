#include "engine/stream_map.h"

#include <gtest/gtest.h>

namespace {

// The record of a file's streams, each kind in the file's order of stream indexes given.
CMediaInfo Streams(std::vector<int> videos, std::vector<int> audios,
                   std::vector<std::pair<int, const char*>> covers) {
    CMediaInfo media;
    for (size_t i = 0; i < videos.size(); ++i) {
        auto stream = std::make_unique<CVideoStreamInfo>();
        stream->m_streamIndex = videos[i];
        media.m_videoStreams[static_cast<int>(i)] = std::move(stream);
    }
    for (size_t i = 0; i < audios.size(); ++i) {
        auto stream = std::make_unique<CAudioStreamInfo>();
        stream->m_streamIndex = audios[i];
        media.m_audioStreams[static_cast<int>(i)] = std::move(stream);
    }
    for (size_t i = 0; i < covers.size(); ++i) {
        auto cover = std::make_unique<CCoverArtInfo>();
        cover->m_streamIndex = covers[i].first;
        cover->m_codec = covers[i].second;
        media.m_covers[static_cast<int>(i)] = std::move(cover);
    }
    media.m_videoCount = static_cast<int>(videos.size());
    media.m_audioCount = static_cast<int>(audios.size());
    return media;
}

CProfileParams Profile(ProfileType type, const char* format, bool bNoAudio = false) {
    CProfileParams params;
    params.m_typeCode = type;
    params.m_format = format;
    params.m_disableAudio = bNoAudio;
    params.m_disableVideo = type == PROFILE_TYPE_AUDIO ? 1 : 0;
    return params;
}

std::string Joined(const std::vector<std::string>& options) {
    std::string text;
    for (const auto& option : options) {
        text += (text.empty() ? "" : " ") + option;
    }
    return text;
}

TEST(StreamMap, TheVideoIsNeverACoverAndMapsOnlyWhereTheyMatter) {
    const struct {
        const char* name;
        CMediaInfo media;
        CProfileParams params;
        const char* maps;
        int cover;
    } cases[] = {
        {"an ordinary film keeps ffmpeg's own choice", Streams({0}, {1}, {}),
         Profile(PROFILE_TYPE_VIDEO, "mp4"), "", CStreamMap::NONE},
        {"a film with a cover maps its real video", Streams({1}, {0}, {{2, "mjpeg"}}),
         Profile(PROFILE_TYPE_VIDEO, "mp4"), "-map 0:1 -map 0:0", CStreamMap::NONE},
        {"two videos: the first", Streams({2, 0}, {1}, {}), Profile(PROFILE_TYPE_VIDEO, "matroska"),
         "-map 0:2 -map 0:1", CStreamMap::NONE},
        {"no sound for a silent profile", Streams({1}, {0}, {{2, "png"}}),
         Profile(PROFILE_TYPE_VIDEOONLY, "mp4", true), "-map 0:1", CStreamMap::NONE},
        {"no sound for a picture", Streams({1}, {0}, {{2, "png"}}),
         Profile(PROFILE_TYPE_PICTURE, "image2"), "-map 0:1", CStreamMap::NONE},
        {"a song without a cover", Streams({}, {0}, {}), Profile(PROFILE_TYPE_AUDIO, "mp3"), "",
         CStreamMap::NONE},
        {"MP3 keeps the cover", Streams({}, {0}, {{1, "png"}}), Profile(PROFILE_TYPE_AUDIO, "mp3"),
         "-map 0:0 -map 0:1", 1},
        {"M4A keeps the cover", Streams({}, {1}, {{0, "mjpeg"}}),
         Profile(PROFILE_TYPE_AUDIO, "ipod"), "-map 0:1 -map 0:0", 0},
        {"FLAC keeps the cover", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "flac"), "-map 0:0 -map 0:1", 1},
        {"the first cover it can keep", Streams({}, {0}, {{1, "bmp"}, {2, "mjpeg"}}),
         Profile(PROFILE_TYPE_AUDIO, "mp3"), "-map 0:0 -map 0:2", 2},
        {"Ogg has no place for it", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "ogg"), "-map 0:0", CStreamMap::NONE},
        {"WMA would make it a video", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "asf"), "-map 0:0", CStreamMap::NONE},
    };
    for (const auto& c : cases) {
        const CStreamMap map = CStreamMap::Choose(c.media, c.params);
        EXPECT_EQ(Joined(map.MapOptions()), c.maps) << c.name;
        EXPECT_EQ(map.m_nCover, c.cover) << c.name;
    }
}

} // namespace
