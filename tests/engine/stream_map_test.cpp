/*
 * Checks which picture stream CStreamMap::Choose takes for an output, without running ffmpeg or
 * reading a media file. Small builders make up a file's stream record and a profile, a table pairs
 * them with the expected choice, and one loop compares the -map options and the two chosen stream
 * indexes. A row expects a video, a cover or neither, but not both.
 */
#include "engine/stream_map.h"

#include <gtest/gtest.h>

namespace {

// The record of a file's streams, each kind in the file's order of stream indexes given.
CMediaInfo Streams(std::vector<int> videos, std::vector<int> audios,
                   std::vector<std::pair<int, const char*>> covers) {
    CMediaInfo media;
    // The key is the position in the list, while m_streamIndex is the stream's number in the file,
    // and the two may differ: {2, 0} puts stream 2 at key 0.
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
    // Covers are left out of the video count, so a song with a cover has m_videoCount 0.
    media.m_videoCount = static_cast<int>(videos.size());
    media.m_audioCount = static_cast<int>(audios.size());
    return media;
}

CProfileParams Profile(ProfileType type, const char* format, bool bNoAudio = false) {
    CProfileParams params;
    params.m_typeCode = type;
    params.m_format = format;
    params.m_disableAudio = bNoAudio;
    // Video is off for a sound profile, yet rows such as "MP3 keeps the cover" still expect a
    // picture to be mapped: this switch must not stop a cover.
    params.m_disableVideo = type == PROFILE_TYPE_AUDIO ? 1 : 0;
    return params;
}

// No options give an empty text, which is how the table writes that no picture is mapped.
std::string Joined(const std::vector<std::string>& options) {
    std::string text;
    for (const auto& option : options) {
        text += (text.empty() ? "" : " ") + option;
    }
    return text;
}

// The picture an output takes: the first video that is no attached picture, or for a sound file
// the first cover its container keeps as it is. The sound and subtitles are mapped elsewhere.
TEST(StreamMap, TheVideoIsNeverACoverAndACoverOnlyWhereItIsKept) {
    const struct {
        const char* name;
        CMediaInfo media;
        CProfileParams params;
        // In an ffmpeg stream specifier the capital V matches video streams that are not attached
        // pictures, so 0:V:0 is the first real video wherever it stands. A cover is mapped by its
        // number in the file instead: with a bmp at 1 and an mjpeg at 2, MP3 expects 0:2.
        const char* maps;
        // Both fields are stream numbers in the file. 0 is a valid one, as for the video of the
        // first row, so a missing stream has to be NONE and not 0.
        int video;
        int cover;
    } cases[] = {
        {"an ordinary film", Streams({0}, {1}, {}), Profile(PROFILE_TYPE_VIDEO, "mp4"),
         "-map 0:V:0", 0, CStreamMap::NONE},
        {"a film with a cover: its real video", Streams({1}, {0}, {{2, "mjpeg"}}),
         Profile(PROFILE_TYPE_VIDEO, "mp4"), "-map 0:V:0", 1, CStreamMap::NONE},
        {"two videos: the first", Streams({2, 0}, {1}, {}), Profile(PROFILE_TYPE_VIDEO, "matroska"),
         "-map 0:V:0", 2, CStreamMap::NONE},
        {"a silent profile", Streams({1}, {0}, {{2, "png"}}),
         Profile(PROFILE_TYPE_VIDEOONLY, "mp4", true), "-map 0:V:0", 1, CStreamMap::NONE},
        {"a picture", Streams({1}, {0}, {{2, "png"}}), Profile(PROFILE_TYPE_PICTURE, "image2"),
         "-map 0:V:0", 1, CStreamMap::NONE},
        {"a song without a cover", Streams({}, {0}, {}), Profile(PROFILE_TYPE_AUDIO, "mp3"), "",
         CStreamMap::NONE, CStreamMap::NONE},
        {"MP3 keeps the cover", Streams({}, {0}, {{1, "png"}}), Profile(PROFILE_TYPE_AUDIO, "mp3"),
         "-map 0:1", CStreamMap::NONE, 1},
        {"M4A keeps the cover", Streams({}, {1}, {{0, "mjpeg"}}),
         Profile(PROFILE_TYPE_AUDIO, "ipod"), "-map 0:0", CStreamMap::NONE, 0},
        {"FLAC keeps the cover", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "flac"), "-map 0:1", CStreamMap::NONE, 1},
        {"the first cover it can keep", Streams({}, {0}, {{1, "bmp"}, {2, "mjpeg"}}),
         Profile(PROFILE_TYPE_AUDIO, "mp3"), "-map 0:2", CStreamMap::NONE, 2},
        {"Ogg has no place for it", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "ogg"), "", CStreamMap::NONE, CStreamMap::NONE},
        {"WMA would make it a video", Streams({}, {0}, {{1, "png"}}),
         Profile(PROFILE_TYPE_AUDIO, "asf"), "", CStreamMap::NONE, CStreamMap::NONE},
        {"a film into a sound profile", Streams({0}, {1}, {}), Profile(PROFILE_TYPE_AUDIO, "mp3"),
         "", CStreamMap::NONE, CStreamMap::NONE},
    };
    for (const auto& c : cases) {
        const CStreamMap map = CStreamMap::Choose(c.media, c.params);
        EXPECT_EQ(Joined(map.MapOptions()), c.maps) << c.name;
        EXPECT_EQ(map.m_nVideo, c.video) << c.name;
        EXPECT_EQ(map.m_nCover, c.cover) << c.name;
    }
}

} // namespace
