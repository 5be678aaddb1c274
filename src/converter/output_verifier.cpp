#include "converter/output_verifier.h"

#include "converter/option_translator.h"
#include "converter/source_part.h"
#include "media/demuxer_policy.h"
#include "platform/string_util.h"

#include <algorithm>
#include <charconv>
#include <set>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace {

double DurationOf(const AVFormatContext& context) {
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
        return static_cast<double>(context.duration) / AV_TIME_BASE;
    }
    double dLongest = 0.0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream& stream = *context.streams[i];
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
            dLongest =
                std::max(dLongest, static_cast<double>(stream.duration) * av_q2d(stream.time_base));
        }
    }
    return dLongest;
}

// The output format ffmpeg picks: -f, else the one the output's name suggests.
const AVOutputFormat* OutputFormatOf(const COptionTranslator& translator) {
    const std::string name = translator.GetOptionValue("-f");
    return av_guess_format(name.empty() ? nullptr : name.c_str(),
                           translator.GetOutputPath().c_str(), nullptr);
}

char KindOf(AVMediaType type) {
    return type == AVMEDIA_TYPE_VIDEO      ? 'v'
           : type == AVMEDIA_TYPE_AUDIO    ? 'a'
           : type == AVMEDIA_TYPE_SUBTITLE ? 's'
                                           : '-';
}

// A muxer lists a stream in the header also when no packet of it came (an AVI made from a source
// whose first frame was cut short has a video stream and no frame), so an output's video and
// audio streams count only once a packet of each is read.
void KeepStreamsWithData(AVFormatContext& context, CMediaSummary& summary) {
    bool bVideo = false;
    std::set<int> audioWithData;
    const auto nAudio = static_cast<size_t>(summary.m_nAudioTracks);
    AVPacket* packet = av_packet_alloc();
    while (packet != nullptr && (bVideo != summary.m_bVideo || audioWithData.size() < nAudio) &&
           av_read_frame(&context, packet) >= 0) {
        const AVMediaType type = context.streams[packet->stream_index]->codecpar->codec_type;
        bVideo = bVideo || type == AVMEDIA_TYPE_VIDEO;
        if (type == AVMEDIA_TYPE_AUDIO) {
            audioWithData.insert(packet->stream_index);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    summary.m_bVideo = bVideo;
    summary.m_bAudio = !audioWithData.empty();
    summary.m_nAudioTracks = static_cast<int>(audioWithData.size());
}

// The source stream "0:N" names, as its index; -1 for any other form ("0:V:0", "0:t?", a label).
int MappedStream(const std::string& value) {
    if (!value.starts_with("0:")) {
        return -1;
    }
    int nIndex = -1;
    const char* begin = value.data() + 2;
    const char* end = value.data() + value.size();
    const auto [last, error] = std::from_chars(begin, end, nIndex);
    return error == std::errc() && last == end && begin != end ? nIndex : -1;
}

} // namespace

bool COutputVerifier::ReadSummary(const std::string& path, bool bSource, CMediaSummary& summary) {
    av_log_set_level(AV_LOG_QUIET);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (bSource) {
        av_dict_set(&options, "format_whitelist", CDemuxerPolicy::AllowedDemuxers().c_str(), 0);
    }
    AVFormatContext* context = nullptr;
    const std::string url = "file:" + path;
    const int nOpen = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (nOpen < 0) {
        return false;
    }
    // Streams a damaged file states in its header still count; what they hold is ffmpeg's matter.
    avformat_find_stream_info(context, nullptr);
    summary = CMediaSummary{};
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVMediaType type = context->streams[i]->codecpar->codec_type;
        summary.m_bVideo = summary.m_bVideo || type == AVMEDIA_TYPE_VIDEO;
        summary.m_bAudio = summary.m_bAudio || type == AVMEDIA_TYPE_AUDIO;
        summary.m_nAudioTracks += type == AVMEDIA_TYPE_AUDIO ? 1 : 0;
        summary.m_nSubtitleTracks += type == AVMEDIA_TYPE_SUBTITLE ? 1 : 0;
        summary.m_streamKinds.push_back(KindOf(type));
    }
    summary.m_dDuration = DurationOf(*context);
    if (context->start_time != AV_NOPTS_VALUE) {
        summary.m_dStart = static_cast<double>(context->start_time) / AV_TIME_BASE;
    }
    if (!bSource) {
        KeepStreamsWithData(*context, summary);
    }
    avformat_close_input(&context);
    return true;
}

std::string COutputVerifier::OutputFormatName(const COptionTranslator& translator) {
    const AVOutputFormat* format = OutputFormatOf(translator);
    return format != nullptr ? format->name : "";
}

CExpectedOutput COutputVerifier::Expect(const COptionTranslator& translator,
                                        const CMediaSummary& source) {
    const AVOutputFormat* format = OutputFormatOf(translator);
    // A container without a default codec of a kind (GIF, WAV, pictures) holds none of it.
    const bool bFormatVideo = format == nullptr || format->video_codec != AV_CODEC_ID_NONE;
    const bool bFormatAudio = format == nullptr || format->audio_codec != AV_CODEC_ID_NONE;
    CExpectedOutput expected;
    expected.m_bVideo = source.m_bVideo && bFormatVideo && !translator.HasOption("-vn");
    expected.m_bAudio = source.m_bAudio && bFormatAudio && !translator.HasOption("-an");
    // Each source track mapped by its index is a track the output promises.
    for (const std::string& value : translator.GetOptionValues("-map")) {
        const int nIndex = MappedStream(value);
        const char kind = nIndex >= 0 && static_cast<size_t>(nIndex) < source.m_streamKinds.size()
                              ? source.m_streamKinds[static_cast<size_t>(nIndex)]
                              : '-';
        expected.m_nAudioTracks += kind == 'a' && expected.m_bAudio ? 1 : 0;
        expected.m_nSubtitleTracks += kind == 's' && !translator.HasOption("-sn") ? 1 : 0;
    }
    const std::string frames = translator.HasOption("-frames:v")
                                   ? translator.GetOptionValue("-frames:v")
                                   : translator.GetOptionValue("-vframes");
    expected.m_bSinglePicture = frames == "1";
    // A frame count, -shortest or an end time make the length something only ffmpeg knows; a
    // part of the source plays as long as the part.
    CTrim part;
    const bool bForeseeable = frames.empty() && !translator.HasOption("-shortest") &&
                              CSourcePart::Read(translator.GetArguments(), part);
    if (bForeseeable && source.m_dDuration > 0.0) {
        expected.m_dDuration = part.PartSeconds(source.m_dDuration);
    }
    return expected;
}

int COutputVerifier::Verify(const std::string& path, const CExpectedOutput& expected,
                            double dReachedTime) {
    CMediaSummary output;
    if (!ReadSummary(path, false, output)) {
        return Fail("the output cannot be read back: it is damaged or incomplete");
    }
    if (expected.m_bVideo && !output.m_bVideo) {
        return Fail("the output has no video stream");
    }
    if (expected.m_bAudio && !output.m_bAudio) {
        return Fail("the output has no audio stream");
    }
    if (output.m_nAudioTracks < expected.m_nAudioTracks) {
        return Missing("audio", expected.m_nAudioTracks, output.m_nAudioTracks);
    }
    if (output.m_nSubtitleTracks < expected.m_nSubtitleTracks) {
        return Missing("subtitle", expected.m_nSubtitleTracks, output.m_nSubtitleTracks);
    }
    if (expected.m_bSinglePicture) {
        return VERIFY_OK;
    }
    // Less in the file than ffmpeg says it wrote: the file lost its end.
    if (dReachedTime > 0.0 && output.m_dDuration > 0.0 &&
        output.m_dDuration + Tolerance(dReachedTime) < dReachedTime) {
        return Fail("the output is " + CStringUtil::FormatFixed(output.m_dDuration, 1) + " s of " +
                    CStringUtil::FormatFixed(dReachedTime, 1) + " s");
    }
    // ffmpeg wrote all it read, but it read less than the source promised.
    const double dReached = dReachedTime >= 0.0 ? dReachedTime : output.m_dDuration;
    if (expected.m_dDuration > 0.0 &&
        dReached + Tolerance(expected.m_dDuration) < expected.m_dDuration) {
        m_dReachedTime = dReached;
        m_dExpectedTime = expected.m_dDuration;
        return VERIFY_SOURCE_ENDED_EARLY;
    }
    return VERIFY_OK;
}

double COutputVerifier::Tolerance(double dSeconds) {
    return std::max(TOLERANCE_SECONDS, TOLERANCE_FRACTION * dSeconds);
}

int COutputVerifier::Missing(const char* kind, int nAsked, int nFound) {
    m_strMissingKind = kind;
    m_nTracksAsked = nAsked;
    m_nTracksFound = nFound;
    m_strError = "the output holds " + std::to_string(nFound) + " of the " +
                 std::to_string(nAsked) + " " + kind + " tracks asked for";
    return VERIFY_TRACK_MISSING;
}

int COutputVerifier::Fail(const std::string& message) {
    m_strError = message;
    return VERIFY_FAILED;
}
