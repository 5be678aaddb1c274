#include "converter/keyframe_finder.h"

#include "media/demuxer_policy.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Enough for a keyframe interval of many seconds with sound and subtitles between.
constexpr int MAX_PACKETS = 5000;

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
    // ffmpeg's -ss counts from the file's start time, and seeks the way this does.
    const int64_t llStart = std::llround(m_dStart * AV_TIME_BASE);
    const int64_t llTarget = llStart + static_cast<int64_t>(dTime * AV_TIME_BASE);
    if (avformat_seek_file(m_pContext, -1, INT64_MIN, llTarget, llTarget, 0) < 0) {
        return dTime;
    }
    const AVRational timeBase = m_pContext->streams[m_nStream]->time_base;
    AVPacket* packet = av_packet_alloc();
    double dFound = dTime;
    for (int i = 0; i < MAX_PACKETS && av_read_frame(m_pContext, packet) >= 0; ++i) {
        const bool bKey =
            packet->stream_index == m_nStream && (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t llTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        av_packet_unref(packet);
        if (bKey && llTime != AV_NOPTS_VALUE) {
            const double dKey = static_cast<double>(llTime) * av_q2d(timeBase) - m_dStart;
            dFound = dKey <= dTime ? dKey : dTime;
            break;
        }
    }
    av_packet_free(&packet);
    return dFound;
}
