// The line the window shows of a source it has read: "0:01:20 · 1280×720 · 29.97 fps · H.264 ·
// AAC stereo 48 kHz · 18.4 MB". Its words come from the language pack, its numbers are written
// the way the user's locale writes them ("29,97 fps" in German).
#pragma once

#include <cstdint>
#include <string>

class CLanguagePack;
class CMediaInfo;
class QLocale;

class CSourceDetails {
public:
    enum TextId {
        IDS_NO_SOUND = 10131,
        IDS_MONO = 10132,
        IDS_STEREO = 10133,
        IDS_CHANNELS = 10134,
        IDS_FRAMES_PER_SECOND = 10135,
        IDS_KILOHERTZ = 10136,
        IDS_KILOBYTES = 10137,
        IDS_MEGABYTES = 10138,
        IDS_GIGABYTES = 10139,
    };

    // Length, picture size and frame rate, video codec, the first audio track (codec, channels,
    // rate) or no sound, and nBytes; what the file does not state is left out.
    static std::string Describe(const CMediaInfo& media, uintmax_t nBytes,
                                const CLanguagePack& pack, const QLocale& locale);
    // In units of 1000, as file managers show sizes, with one decimal; the unit is the largest
    // that leaves at least 1.0, after rounding (999 999 bytes are 1.0 MB, not 1000.0 kB).
    static std::string FileSize(uintmax_t nBytes, const CLanguagePack& pack, const QLocale& locale);
    // libavcodec's short name as people know the codec: "h264" -> "H.264", "aac" -> "AAC".
    static std::string CodecName(const std::string& codec);
};
