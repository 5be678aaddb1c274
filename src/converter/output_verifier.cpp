#include "converter/output_verifier.h"

#include "converter/option_translator.h"
#include "media/demuxer_policy.h"
#include "platform/string_util.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/parseutils.h>
}

namespace {

// "20", "20.5" or "00:00:20.5" as seconds; 0 when unreadable.
double ParseDuration(const std::string& text) {
    int64_t microseconds = 0;
    return av_parse_time(&microseconds, text.c_str(), 1) == 0 && microseconds > 0
               ? static_cast<double>(microseconds) / AV_TIME_BASE
               : 0.0;
}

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

// A muxer lists a stream in the header also when no packet of it came (an AVI made from a source
// whose first frame was cut short has a video stream and no frame), so an output's stream counts
// only once a packet of it is read.
void KeepStreamsWithData(AVFormatContext& context, CMediaSummary& summary) {
    bool bVideo = false;
    bool bAudio = false;
    AVPacket* packet = av_packet_alloc();
    while (packet != nullptr && (bVideo != summary.m_bVideo || bAudio != summary.m_bAudio) &&
           av_read_frame(&context, packet) >= 0) {
        const AVMediaType type = context.streams[packet->stream_index]->codecpar->codec_type;
        bVideo = bVideo || type == AVMEDIA_TYPE_VIDEO;
        bAudio = bAudio || type == AVMEDIA_TYPE_AUDIO;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    summary.m_bVideo = bVideo;
    summary.m_bAudio = bAudio;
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
    }
    summary.m_dDuration = DurationOf(*context);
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
    const std::string frames = translator.HasOption("-frames:v")
                                   ? translator.GetOptionValue("-frames:v")
                                   : translator.GetOptionValue("-vframes");
    expected.m_bSinglePicture = frames == "1";
    // A frame count, -shortest or an end time make the length something only ffmpeg knows.
    const bool bForeseeable = frames.empty() && !translator.HasOption("-shortest") &&
                              !translator.HasOption("-to") && !translator.HasOption("-ss");
    if (bForeseeable && source.m_dDuration > 0.0) {
        const double dLimit = ParseDuration(translator.GetOptionValue("-t"));
        expected.m_dDuration =
            dLimit > 0.0 ? std::min(dLimit, source.m_dDuration) : source.m_dDuration;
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

int COutputVerifier::Fail(const std::string& message) {
    m_strError = message;
    return VERIFY_FAILED;
}
