/*
 * Builds the one-line summary of a media file: length, picture size, frame rate, codecs, sound and
 * file size. Describe gathers the parts in that order, leaving out most that are unknown, and
 * joins them with a separator. The helpers above it turn raw values into short texts, taking
 * translated wording from the language pack and number style from the locale. Nothing is kept
 * between calls except the constant table of codec names.
 */
#include "ui/source_details.h"

#include "media/media_info.h"
#include "platform/language_pack.h"
#include "ui/text_format.h"

#include <QLocale>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace {

const char* const kSeparator = " \u00b7 ";

// At most nDecimals, without trailing zeros: 25, 29.97, 44.1.
std::string ShortNumber(const QLocale& locale, double dValue, int nDecimals) {
    // Rounding comes first, then the shortest form drops the zeros: 29.97003 with two decimals
    // becomes 2997, then 29.97, while 25.0 is written as 25.
    const double dScale = std::pow(10.0, nDecimals);
    return locale
        .toString(std::round(dValue * dScale) / dScale, 'f', QLocale::FloatingPointShortest)
        .toStdString();
}

std::string Fill(const CLanguagePack& pack, int nTextId, const std::string& value) {
    return CTextFormat::Fill(pack.GetValueString(nTextId), std::nullopt, value);
}

// 0:01:20: hours always, so a clip and a film read alike.
std::string Length(double dSeconds) {
    // Rounding to whole seconds before splitting lets the carry reach the minutes: 59.6 becomes 60
    // and shows as 0:01:00, never as 0:00:60. In the same way 3725.6 gives 3726, which is 1:02:06.
    const long lSeconds = std::lround(dSeconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", lSeconds / 3600, lSeconds / 60 % 60,
                  lSeconds % 60);
    return text;
}

std::string Channels(int nChannels, const CLanguagePack& pack, const QLocale& locale) {
    switch (nChannels) {
    case 1:
        return pack.GetValueString(CSourceDetails::IDS_MONO);
    case 2:
        return pack.GetValueString(CSourceDetails::IDS_STEREO);
    // The count includes the low-frequency channel, so six channels are five plus one and eight
    // are seven plus one.
    case 6:
        return "5.1";
    case 8:
        return "7.1";
    default:
        return Fill(pack, CSourceDetails::IDS_CHANNELS, locale.toString(nChannels).toStdString());
    }
}

// "AAC stereo 48 kHz"
std::string Sound(const CAudioStreamInfo& audio, const CLanguagePack& pack, const QLocale& locale) {
    std::string text = CSourceDetails::CodecName(audio.m_codec);
    // A count or rate of zero means there is nothing to show, so that piece is left out and the
    // codec name stands alone.
    if (audio.m_channels > 0) {
        text += " " + Channels(audio.m_channels, pack, locale);
    }
    if (audio.m_sampleRate > 0) {
        // Two decimals are enough for 22050 Hz to read 22.05, and 48000 Hz still reads 48.
        text += " " + Fill(pack, CSourceDetails::IDS_KILOHERTZ,
                           ShortNumber(locale, audio.m_sampleRate / 1000.0, 2));
    }
    return text;
}

} // namespace

std::string CSourceDetails::Describe(const CMediaInfo& media, uintmax_t nBytes,
                                     const CLanguagePack& pack, const QLocale& locale) {
    // The caller's locale is copied so that grouping can be switched off for this line without
    // touching the original.
    QLocale numbers = locale;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    std::vector<std::string> parts;
    if (media.m_duration > 0.0) {
        parts.push_back(Length(media.m_duration));
    }
    // Only video stream 0 is described. Without it the size, rate and codec are all left out and
    // no text says so, unlike missing sound, which is named below.
    if (const auto video = media.m_videoStreams.find(0); video != media.m_videoStreams.end()) {
        if (media.m_width > 0 && media.m_height > 0) {
            parts.push_back(std::to_string(media.m_width) + "\u00d7" +
                            std::to_string(media.m_height));
        }
        if (const double dRate = media.GetVideoFrameRate(0); dRate > 0.0) {
            parts.push_back(Fill(pack, IDS_FRAMES_PER_SECOND, ShortNumber(numbers, dRate, 2)));
        }
        parts.push_back(CodecName(video->second->m_codec));
    }
    // This part and the file size are added for every source, so the list of parts is never empty.
    const auto audio = media.m_audioStreams.find(0);
    parts.push_back(audio != media.m_audioStreams.end() ? Sound(*audio->second, pack, numbers)
                                                        : pack.GetValueString(IDS_NO_SOUND));
    parts.push_back(FileSize(nBytes, pack, numbers));
    std::string line;
    for (const std::string& part : parts) {
        // The separator goes in front of every part but the first, so the line neither starts nor
        // ends with one.
        line += (line.empty() ? "" : kSeparator) + part;
    }
    return line;
}

std::string CSourceDetails::CodecName(const std::string& codec) {
    // The keys are matched exactly, in lower case; the table is built once, on the first call.
    static const std::map<std::string, std::string> names = {
        {"h264", "H.264"},
        {"hevc", "H.265"},
        {"mpeg4", "MPEG-4"},
        {"mpeg2video", "MPEG-2"},
        {"mpeg1video", "MPEG-1"},
        {"msmpeg4v3", "DivX 3"},
        {"vp8", "VP8"},
        {"vp9", "VP9"},
        {"av1", "AV1"},
        {"theora", "Theora"},
        {"mjpeg", "Motion JPEG"},
        {"prores", "ProRes"},
        {"wmv1", "WMV 7"},
        {"wmv2", "WMV 8"},
        {"wmv3", "WMV 9"},
        {"vc1", "VC-1"},
        {"flv1", "Sorenson H.263"},
        {"h263", "H.263"},
        {"rv40", "RealVideo 4"},
        {"png", "PNG"},
        {"gif", "GIF"},
        {"aac", "AAC"},
        {"mp3", "MP3"},
        {"mp2", "MP2"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"dts", "DTS"},
        {"truehd", "TrueHD"},
        {"opus", "Opus"},
        {"vorbis", "Vorbis"},
        {"flac", "FLAC"},
        {"alac", "ALAC"},
        {"wmav1", "WMA"},
        {"wmav2", "WMA"},
        {"wmapro", "WMA Pro"},
        {"amr_nb", "AMR"},
        {"amr_wb", "AMR-WB"},
        {"cook", "RealAudio"},
    };
    if (const auto found = names.find(codec); found != names.end()) {
        return found->second;
    }
    // Every PCM flavour ("pcm_s16le") is plain PCM to a listener.
    if (codec.rfind("pcm_", 0) == 0) {
        return "PCM";
    }
    // A codec missing from the table shows its own name in capitals: "speex" becomes "SPEEX".
    std::string upper = codec;
    for (char& c : upper) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char can hold.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::string CSourceDetails::FileSize(uintmax_t nBytes, const CLanguagePack& pack,
                                     const QLocale& locale) {
    // The units are powers of 1000, not 1024, and must stay in rising order for the loop below.
    const std::pair<double, int> units[] = {{1e3, CSourceDetails::IDS_KILOBYTES},
                                            {1e6, CSourceDetails::IDS_MEGABYTES},
                                            {1e9, CSourceDetails::IDS_GIGABYTES}};
    // The size is counted in whole tenths of a unit, so the choice of unit and the printed number
    // rest on the same rounding.
    const auto tenths = [nBytes](double dUnit) {
        return std::round(static_cast<double>(nBytes) / dUnit * 10.0);
    };
    size_t nUnit = 0;
    // 10000 tenths are 1000.0 of a unit. So 999,940 bytes stay at 999.9 kilobytes, but 999,960
    // would round to 1000.0 and move on to 1.0 megabytes. The second test stops at gigabytes,
    // where larger files simply show a larger number, and a file under 1000 bytes shows as a
    // fraction of a kilobyte.
    while (tenths(units[nUnit].first) >= 10000.0 && nUnit + 1 < std::size(units)) {
        ++nUnit;
    }
    return Fill(pack, units[nUnit].second,
                locale.toString(tenths(units[nUnit].first) / 10.0, 'f', 1).toStdString());
}
