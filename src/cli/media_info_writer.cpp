#include "cli/media_info_writer.h"

#include "platform/string_util.h"

#include <locale>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Readers of the text expect "2.000000", never the "2,000000" of a German LC_NUMERIC.
std::string Number(double value) {
    return CStringUtil::FormatFixed(value, 6);
}

// The whole numbers go through the stream: the classic locale keeps them free of a user's digit
// grouping, should a global C++ locale ever be set.
std::ostringstream ClassicStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

} // namespace

std::string CMediaInfoWriter::ToText(const CMediaInfo& info) {
    std::ostringstream out = ClassicStream();
    out << "source: " << info.m_sourcePath << "\n"
        << "duration: " << Number(info.m_duration) << "\n"
        << "bitrate: " << info.m_bitrate << "\n"
        << "frame size: " << info.GetFrameSize() << "\n"
        << "pixel aspect: " << info.m_pixelAspectNum << ":" << info.m_pixelAspectDen << "\n"
        << "video streams: " << info.m_videoCount << "\n"
        << "audio streams: " << info.m_audioCount << "\n";
    for (const auto& [ordinal, video] : info.m_videoStreams) {
        out << "video " << ordinal << ": decodable " << video->m_decodable << ", bitrate "
            << info.GetVideoBitrate(ordinal) << ", frame rate " << video->m_frameRateNum << "/"
            << video->m_frameRateDen << " (" << info.GetVideoFrameRateText(ordinal) << ")\n";
    }
    for (const auto& [ordinal, audio] : info.m_audioStreams) {
        out << "audio " << ordinal << ": decodable " << audio->m_decodable << ", bitrate "
            << info.GetAudioBitrate(ordinal) << ", sample rate " << audio->m_sampleRate
            << ", channels " << audio->m_channels << "\n";
    }
    return out.str();
}

std::string CMediaInfoWriter::ToJson(const CMediaInfo& info) {
    nlohmann::ordered_json json = {
        {"source", info.m_sourcePath},
        {"duration", info.m_duration},
        {"bitrate", info.m_bitrate},
        {"width", info.m_width},
        {"height", info.m_height},
        {"pixelAspectNum", info.m_pixelAspectNum},
        {"pixelAspectDen", info.m_pixelAspectDen},
        {"videoCount", info.m_videoCount},
        {"audioCount", info.m_audioCount},
        {"videoStreams", nlohmann::ordered_json::array()},
        {"audioStreams", nlohmann::ordered_json::array()},
    };
    for (const auto& [ordinal, video] : info.m_videoStreams) {
        json["videoStreams"].push_back({{"ordinal", ordinal},
                                        {"decodable", video->m_decodable},
                                        {"bitrate", video->m_bitrate},
                                        {"frameRateNum", video->m_frameRateNum},
                                        {"frameRateDen", video->m_frameRateDen}});
    }
    for (const auto& [ordinal, audio] : info.m_audioStreams) {
        json["audioStreams"].push_back({{"ordinal", ordinal},
                                        {"decodable", audio->m_decodable},
                                        {"bitrate", audio->m_bitrate},
                                        {"sampleRate", audio->m_sampleRate},
                                        {"channels", audio->m_channels}});
    }
    // The library writes numbers without the user's locale; a path that is no UTF-8 keeps its
    // place with replacement characters.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
