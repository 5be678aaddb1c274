#include "media/media_probe.h"

#include "media/decoder_registry.h"
#include "media/demuxer_policy.h"
#include "platform/simple_logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
}

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

// What may end a probe early: the deadline and the caller's stop flag. The first one seen is
// kept, so the result names the reason even though libavformat asks again after it gave up.
struct ProbeWatch {
    std::chrono::steady_clock::time_point m_until;
    const std::atomic<bool>* m_pStop = nullptr;
    bool m_bExpired = false;
    bool m_bStopped = false;

    bool HasEnded() const { return m_bExpired || m_bStopped; }
};

// libavformat's interrupt callback, asked before each read and on each round of the stream search.
int CheckWatch(void* opaque) {
    auto* watch = static_cast<ProbeWatch*>(opaque);
    if (!watch->HasEnded()) {
        if (watch->m_pStop != nullptr && watch->m_pStop->load()) {
            watch->m_bStopped = true;
        } else if (std::chrono::steady_clock::now() >= watch->m_until) {
            watch->m_bExpired = true;
        }
    }
    return watch->HasEnded() ? 1 : 0;
}

// libav* messages of warning level and above go to our log, never to the terminal.
void ForwardLibavLog(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) {
        return;
    }
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (!text.empty()) {
        CSimpleLogger::GetInstance()->Logger(
            "libav: " + text, level <= AV_LOG_ERROR ? LOG_LEVEL_ERROR : LOG_LEVEL_WARN, false,
            false);
    }
}

void InstallLogForwarding() {
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(ForwardLibavLog); });
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int ClampToInt(int64_t value) {
    if (value < 0) {
        return 0;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// Opens the file with format detection, reading only this file (no other protocol, no
// referencing demuxer), bounded by the watch. Null when it cannot be opened.
FormatContextPtr OpenSource(const std::string& sourcePath, ProbeWatch& watch) {
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    context->interrupt_callback.callback = CheckWatch;
    context->interrupt_callback.opaque = &watch;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", CDemuxerPolicy::AllowedDemuxers().c_str(), 0);
    // "file:" keeps a name with a colon from being read as another protocol.
    const std::string url = "file:" + sourcePath;
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        return nullptr;
    }
    return FormatContextPtr(context);
}

std::string TagOf(const AVStream& stream, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(stream.metadata, key, nullptr, 0);
    return entry == nullptr ? "" : entry->value;
}

// What every kind of stream states alike: its place, codec, language, title and default mark.
void DescribeStream(const AVStream& stream, int ordinal, CStreamInfo& info) {
    const AVCodecID codecId = stream.codecpar->codec_id;
    info.m_ordinal = ordinal;
    info.m_streamIndex = stream.index;
    info.m_decodable = CMediaProbe::HasDecoder(codecId) ? 1 : 0;
    info.m_codec = avcodec_get_name(codecId);
    info.m_language = TagOf(stream, "language");
    info.m_title = TagOf(stream, "title");
    info.m_default = (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
}

// The clockwise turn ffmpeg's autorotate gives the decoded picture, read from the display
// matrix as it reads it: a quarter turn when the angle is within a degree of one. Any other
// angle is drawn into a frame of the stored size, so for the picture's shape it is no turn.
int RotationOf(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t)) {
        return 0;
    }
    // libavutil measures the angle counterclockwise.
    double clockwise = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(clockwise)) {
        return 0;
    }
    clockwise -= 360 * std::floor(clockwise / 360 + 0.9 / 360);
    for (const int quarter : {90, 180, 270}) {
        if (std::fabs(clockwise - quarter) < 1.0) {
            return quarter;
        }
    }
    return 0;
}

void AddVideoStream(AVFormatContext& context, AVStream& stream, int ordinal, CMediaInfo& info) {
    const AVCodecParameters& parameters = *stream.codecpar;
    auto video = std::make_unique<CVideoStreamInfo>();
    DescribeStream(stream, ordinal, *video);
    video->m_bitrate = parameters.bit_rate > 1 ? static_cast<double>(parameters.bit_rate)
                                               : static_cast<double>(info.m_bitrate);
    video->m_frameRateNum = stream.r_frame_rate.num;
    video->m_frameRateDen = stream.r_frame_rate.den;
    // A container may state the aspect where the codec states none or another one (a Matroska
    // file remuxed with -aspect); libavformat's guess takes the container's first, as ffprobe
    // does. It states "no aspect" as 0/1; the record keeps 0/0 for it.
    const AVRational aspect = av_guess_sample_aspect_ratio(&context, &stream, nullptr);
    const bool hasAspect = aspect.num != 0 && aspect.den != 0;
    info.m_storedWidth = std::abs(parameters.width);
    info.m_storedHeight = std::abs(parameters.height);
    info.m_rotation = RotationOf(stream);
    // A quarter turn stands the picture on its side, its pixels with it.
    const bool bOnItsSide = info.m_rotation == 90 || info.m_rotation == 270;
    info.m_width = bOnItsSide ? info.m_storedHeight : info.m_storedWidth;
    info.m_height = bOnItsSide ? info.m_storedWidth : info.m_storedHeight;
    info.m_pixelAspectNum = !hasAspect ? 0 : bOnItsSide ? aspect.den : aspect.num;
    info.m_pixelAspectDen = !hasAspect ? 0 : bOnItsSide ? aspect.num : aspect.den;
    info.m_videoStreams[ordinal] = std::move(video);
}

void AddCoverArt(const AVStream& stream, int ordinal, CMediaInfo& info) {
    auto cover = std::make_unique<CCoverArtInfo>();
    DescribeStream(stream, ordinal, *cover);
    cover->m_width = std::abs(stream.codecpar->width);
    cover->m_height = std::abs(stream.codecpar->height);
    info.m_covers[ordinal] = std::move(cover);
}

void AddAudioStream(const AVStream& stream, int ordinal, CMediaInfo& info) {
    const AVCodecParameters& parameters = *stream.codecpar;
    auto audio = std::make_unique<CAudioStreamInfo>();
    DescribeStream(stream, ordinal, *audio);
    audio->m_bitrate = static_cast<double>(parameters.bit_rate);
    audio->m_sampleRate = parameters.sample_rate;
    audio->m_channels = parameters.ch_layout.nb_channels;
    info.m_audioStreams[ordinal] = std::move(audio);
}

SubtitleKind SubtitleKindOf(AVCodecID codecId) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codecId);
    const int props = descriptor == nullptr ? 0 : descriptor->props;
    return (props & AV_CODEC_PROP_TEXT_SUB) != 0     ? SUBTITLE_KIND_TEXT
           : (props & AV_CODEC_PROP_BITMAP_SUB) != 0 ? SUBTITLE_KIND_PICTURE
                                                     : SUBTITLE_KIND_OTHER;
}

void AddSubtitleStream(const AVStream& stream, int ordinal, CMediaInfo& info) {
    auto subtitle = std::make_unique<CSubtitleStreamInfo>();
    DescribeStream(stream, ordinal, *subtitle);
    subtitle->m_kind = SubtitleKindOf(stream.codecpar->codec_id);
    info.m_subtitleStreams[ordinal] = std::move(subtitle);
}

// Sorts each stream into its kind; a video stream that is an attached picture is cover art.
void AddStreams(AVFormatContext& context, CMediaInfo& info) {
    for (unsigned int i = 0; i < context.nb_streams; ++i) {
        AVStream& stream = *context.streams[i];
        switch (stream.codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
                AddCoverArt(stream, static_cast<int>(info.m_covers.size()), info);
            } else {
                AddVideoStream(context, stream, info.m_videoCount++, info);
            }
            break;
        case AVMEDIA_TYPE_AUDIO:
            AddAudioStream(stream, info.m_audioCount++, info);
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            AddSubtitleStream(stream, static_cast<int>(info.m_subtitleStreams.size()), info);
            break;
        default:
            break;
        }
    }
}

} // namespace

int CMediaProbe::Probe(const std::string& sourcePath, CMediaInfo& info) const {
    InstallLogForwarding();
    // Nothing an earlier probe into the same record found may stay.
    info = CMediaInfo();
    info.m_sourcePath = sourcePath;
    ProbeWatch watch{std::chrono::steady_clock::now() + m_timeLimit, m_pStop};

    // A stop that came before the probe needs no file opened. Opening a FIFO or a device could
    // block where no deadline reaches.
    FormatContextPtr context = CheckWatch(&watch) == 0 && IsRegularFile(sourcePath)
                                   ? OpenSource(sourcePath, watch)
                                   : nullptr;
    if (!context) {
        info.m_duration = UNKNOWN_DURATION;
        return watch.m_bStopped ? PROBE_STOPPED : -1;
    }
    try {
        // libavformat may end an interrupted search as a success with what it found so far.
        if (avformat_find_stream_info(context.get(), nullptr) < 0 || watch.HasEnded()) {
            info.m_duration = UNKNOWN_DURATION;
            return watch.m_bStopped ? PROBE_STOPPED : watch.m_bExpired ? -1 : -2;
        }
        info.m_bitrate = ClampToInt(context->bit_rate);
        info.m_duration = context->duration == AV_NOPTS_VALUE
                              ? 0.0
                              : static_cast<double>(context->duration) * 0.000001;
        AddStreams(*context, info);
    } catch (...) {
        info.m_duration = UNKNOWN_DURATION;
        return -1;
    }
    context.reset();
    if (!(info.m_duration > 0)) {
        info.m_duration = UNKNOWN_DURATION;
    }
    return 0;
}

bool CMediaProbe::HasDecoder(AVCodecID codecId) {
    return avcodec_find_decoder(codecId) != nullptr ||
           CDecoderRegistry::GetInstance().Find(codecId) != nullptr;
}
