#include "converter/keyframe_finder.h"

#include "media/demuxer_policy.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Enough for a keyframe interval of many seconds with sound and subtitles between.
constexpr int MAX_PACKETS = 5000;
// How far before the time a keyframe is looked for where the seek lands past it.
constexpr double MAX_BACK_SECONDS = 32.0;

} // namespace

CKeyframeFinder::~CKeyframeFinder() {
    if (m_pContext != nullptr) {
        avformat_close_input(&m_pContext);
    }
}

bool CKeyframeFinder::Open(const std::string& path, double dStart) {
    m_dStart = dStart;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", CDemuxerPolicy::AllowedDemuxers().c_str(), 0);
    const std::string url = "file:" + path;
    const int nOpen = avformat_open_input(&m_pContext, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (nOpen < 0) {
        return false;
    }
    // Most containers name their streams in the header; reading them to learn more decodes
    // frames, which on a heavy source costs as much as looking for all the keyframes.
    m_nStream = av_find_best_stream(m_pContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_nStream < 0) {
        avformat_find_stream_info(m_pContext, nullptr);
        m_nStream = av_find_best_stream(m_pContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    return m_nStream >= 0;
}

double CKeyframeFinder::FindAtOrBefore(double dTime) {
    if (m_pContext == nullptr || m_nStream < 0) {
        return dTime;
    }
    // A container with an index (MP4, Matroska, AVI) seeks to the keyframe itself. One without
    // (MPEG-TS) lands on a packet near the time, after which the next keyframe may lie past it:
    // the one before is then looked for from further back, step by step.
    for (double dBack = 0.0; dBack <= MAX_BACK_SECONDS; dBack = std::max(1.0, 2.0 * dBack)) {
        if (const std::optional<double> key = LastKeyframeFrom(dTime - dBack, dTime, dBack > 0.0)) {
            return *key;
        }
        if (dBack >= dTime) {
            break;
        }
    }
    return dTime;
}

std::optional<double> CKeyframeFinder::LastKeyframeFrom(double dFrom, double dTime, bool bScan) {
    // ffmpeg's -ss counts from the file's start time, and seeks the way this does. A time
    // before the start seeks to the first packet.
    const int64_t llStart = std::llround(m_dStart * AV_TIME_BASE);
    const int64_t llFrom = llStart + std::llround(dFrom * AV_TIME_BASE);
    if (avformat_seek_file(m_pContext, -1, INT64_MIN, llFrom, llFrom, 0) < 0) {
        return std::nullopt;
    }
    const AVRational timeBase = m_pContext->streams[m_nStream]->time_base;
    const int64_t llLast =
        av_rescale_q(llStart + std::llround(dTime * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);
    AVPacket* packet = av_packet_alloc();
    std::optional<int64_t> found;
    for (int i = 0; i < MAX_PACKETS && av_read_frame(m_pContext, packet) >= 0; ++i) {
        const bool bVideo = packet->stream_index == m_nStream;
        const bool bKey = bVideo && (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t llTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        av_packet_unref(packet);
        if (!bVideo || llTime == AV_NOPTS_VALUE) {
            continue;
        }
        if (bKey && llTime <= llLast) {
            found = llTime;
        }
        // Without a scan the first keyframe decides; a scan goes on to the time itself.
        if ((bKey && !bScan) || llTime > llLast) {
            break;
        }
    }
    av_packet_free(&packet);
    if (!found) {
        return std::nullopt;
    }
    return static_cast<double>(*found) * av_q2d(timeBase) - m_dStart;
}
