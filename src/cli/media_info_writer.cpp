/*
 * Turns one CMediaInfo into a report, either as text lines or as a JSON object, without changing
 * it or reading the source again. Both forms go the same way: the facts about the whole source
 * first, then the video, audio and subtitle streams and last the cover pictures. Small helpers
 * keep the wording of subtitle kinds and track labels the same across stream types. The text form
 * guards its numbers against the locale itself, while the JSON form leaves that to the library.
 */
#include "cli/media_info_writer.h"

#include "platform/string_util.h"

#include <locale>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Readers of the text expect "2.000000", never the "2,000000" of a German LC_NUMERIC.
std::string Number(double value) {
    // Six decimals whatever the value: 90.5 becomes "90.500000".
    return CStringUtil::FormatFixed(value, 6);
}

// The whole numbers go through the stream: the classic locale keeps them free of a user's digit
// grouping, should a global C++ locale ever be set.
std::ostringstream ClassicStream() {
    // The locale is set before anything is written and stays with the stream when it is returned,
    // so the caller need not set it again.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// Both output forms use these words, so changing one changes the text and the JSON alike. There is
// no default label, which lets a compiler warn when a new kind is not handled; such a value would
// come out as "other".
const char* KindName(SubtitleKind kind) {
    switch (kind) {
    case SUBTITLE_KIND_TEXT:
        return "text";
    case SUBTITLE_KIND_PICTURE:
        return "picture";
    case SUBTITLE_KIND_OTHER:
        break;
    }
    return "other";
}

// What tells one track from another, in the same words for audio and subtitles; a title may
// hold commas, so it and the language are quoted.
void WriteTrackLabels(std::ostringstream& out, const CStreamInfo& stream) {
    // Continues a line the caller has begun and writes no newline, so the caller ends the line
    // itself.
    out << "codec " << stream.m_codec << ", language \"" << stream.m_language << "\", title \""
        << stream.m_title << "\", default " << (stream.m_default ? "yes" : "no") << ", stream "
        << stream.m_streamIndex;
}

// The keys go behind those the object already has, as ordered_json keeps the order of insertion.
// That is why the callers fill in the figures of their stream type first.
void AddTrackLabels(nlohmann::ordered_json& json, const CStreamInfo& stream) {
    json["streamIndex"] = stream.m_streamIndex;
    json["codec"] = stream.m_codec;
    json["language"] = stream.m_language;
    json["title"] = stream.m_title;
    json["default"] = stream.m_default;
}

} // namespace

// The frame size appears twice, as shown and as stored, next to the rotation and the pixel aspect.
std::string CMediaInfoWriter::ToText(const CMediaInfo& info) {
    std::ostringstream out = ClassicStream();
    out << "source: " << info.m_sourcePath << "\n"
        << "duration: " << Number(info.m_duration) << "\n"
        << "bitrate: " << info.m_bitrate << "\n"
        << "frame size: " << info.GetFrameSize() << "\n"
        << "stored frame size: " << info.GetStoredFrameSize() << "\n"
        << "rotation: " << info.m_rotation << "\n"
        << "pixel aspect: " << info.m_pixelAspectNum << ":" << info.m_pixelAspectDen << "\n"
        << "video streams: " << info.m_videoCount << "\n"
        << "audio streams: " << info.m_audioCount << "\n"
        << "subtitle streams: " << info.m_subtitleStreams.size() << "\n";
    // The number after "video" is the ordinal among the video streams, not the stream index in the
    // file. The frame rate is given as the exact fraction first, such as 30000/1001, and then as
    // readable text in brackets.
    for (const auto& [ordinal, video] : info.m_videoStreams) {
        out << "video " << ordinal << ": decodable " << video->m_decodable << ", bitrate "
            << info.GetVideoBitrate(ordinal) << ", frame rate " << video->m_frameRateNum << "/"
            << video->m_frameRateDen << " (" << info.GetVideoFrameRateText(ordinal) << ")\n";
    }
    // The figures end in ", " because the track labels follow on the same line.
    for (const auto& [ordinal, audio] : info.m_audioStreams) {
        out << "audio " << ordinal << ": decodable " << audio->m_decodable << ", bitrate "
            << info.GetAudioBitrate(ordinal) << ", sample rate " << audio->m_sampleRate
            << ", channels " << audio->m_channels << ", ";
        WriteTrackLabels(out, *audio);
        out << "\n";
    }
    for (const auto& [ordinal, subtitle] : info.m_subtitleStreams) {
        out << "subtitle " << ordinal << ": " << KindName(subtitle->m_kind) << ", ";
        WriteTrackLabels(out, *subtitle);
        out << "\n";
    }
    // A cover is told by its stream index here; its ordinal appears in the JSON form alone.
    for (const auto& [ordinal, cover] : info.m_covers) {
        out << "cover art: " << cover->m_codec << " " << cover->m_width << "x" << cover->m_height
            << ", stream " << cover->m_streamIndex << "\n";
    }
    return out.str();
}

// The four stream lists are created empty at once, so a source without subtitles still has
// "subtitleStreams": [] and a reader finds each key in its place. The nested braces become an
// object because every inner pair starts with a string.
std::string CMediaInfoWriter::ToJson(const CMediaInfo& info) {
    nlohmann::ordered_json json = {
        {"source", info.m_sourcePath},
        {"duration", info.m_duration},
        {"bitrate", info.m_bitrate},
        {"width", info.m_width},
        {"height", info.m_height},
        {"storedWidth", info.m_storedWidth},
        {"storedHeight", info.m_storedHeight},
        {"rotation", info.m_rotation},
        {"pixelAspectNum", info.m_pixelAspectNum},
        {"pixelAspectDen", info.m_pixelAspectDen},
        {"videoCount", info.m_videoCount},
        {"audioCount", info.m_audioCount},
        {"subtitleCount", info.m_subtitleStreams.size()},
        {"videoStreams", nlohmann::ordered_json::array()},
        {"audioStreams", nlohmann::ordered_json::array()},
        {"subtitleStreams", nlohmann::ordered_json::array()},
        {"covers", nlohmann::ordered_json::array()},
    };
    // Each entry is completed with its labels before push_back, which stores a copy; a key added
    // to stream afterwards would not reach the output.
    for (const auto& [ordinal, video] : info.m_videoStreams) {
        nlohmann::ordered_json stream = {{"ordinal", ordinal},
                                         {"decodable", video->m_decodable},
                                         {"bitrate", video->m_bitrate},
                                         {"frameRateNum", video->m_frameRateNum},
                                         {"frameRateDen", video->m_frameRateDen}};
        AddTrackLabels(stream, *video);
        json["videoStreams"].push_back(stream);
    }
    for (const auto& [ordinal, audio] : info.m_audioStreams) {
        nlohmann::ordered_json stream = {{"ordinal", ordinal},
                                         {"decodable", audio->m_decodable},
                                         {"bitrate", audio->m_bitrate},
                                         {"sampleRate", audio->m_sampleRate},
                                         {"channels", audio->m_channels}};
        AddTrackLabels(stream, *audio);
        json["audioStreams"].push_back(stream);
    }
    for (const auto& [ordinal, subtitle] : info.m_subtitleStreams) {
        nlohmann::ordered_json stream = {{"ordinal", ordinal},
                                         {"decodable", subtitle->m_decodable},
                                         {"kind", KindName(subtitle->m_kind)}};
        AddTrackLabels(stream, *subtitle);
        json["subtitleStreams"].push_back(stream);
    }
    // Covers have a list of their own, with the picture's size in place of a bit rate or frame
    // rate.
    for (const auto& [ordinal, cover] : info.m_covers) {
        nlohmann::ordered_json picture = {{"ordinal", ordinal},
                                          {"decodable", cover->m_decodable},
                                          {"width", cover->m_width},
                                          {"height", cover->m_height}};
        AddTrackLabels(picture, *cover);
        json["covers"].push_back(picture);
    }
    // The library writes numbers without the user's locale; a path that is no UTF-8 keeps its
    // place with replacement characters.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
