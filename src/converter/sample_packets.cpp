/*
 * Reads a sample's packets without decoding them and adds each one's size to the first video
 * frame, the later video frames or the other streams, with a further sum for later frames inside a
 * time window. Read resets the object and fills these counters in one pass; GetMeasuredFrameBytes
 * then takes the narrowest mean they allow.
 */
#include "converter/sample_packets.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

bool CSamplePackets::Read(const std::string& path, double dFrom, double dTo) {
    *this = CSamplePackets();
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The prefix keeps a name with a colon, such as a:b.mp4, from being read as a protocol.
    const std::string url = "file:" + path;
    const int nOpen = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (nOpen < 0) {
        return false;
    }
    const int nStream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int64_t llFrom = AV_NOPTS_VALUE;
    int64_t llTo = AV_NOPTS_VALUE;
    AVPacket* packet = av_packet_alloc();
    // With no video stream the loop is skipped, so the frame count stays 0 and Read returns false.
    while (nStream >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index != nStream) {
            m_llOtherBytes += packet->size;
        } else if (m_llFrames++ == 0) {
            m_llFirstFrameBytes = packet->size;
            if (packet->pts != AV_NOPTS_VALUE) {
                const AVRational timeBase = context->streams[nStream]->time_base;
                // The window counts from the first frame's own timestamp, in stream ticks: at a
                // time base of 1/12800, a dFrom of 0.5 adds 6400.
                llFrom = packet->pts +
                         av_rescale_q(std::llround(dFrom * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);
                llTo = packet->pts +
                       av_rescale_q(std::llround(dTo * AV_TIME_BASE), AV_TIME_BASE_Q, timeBase);
            }
        } else {
            m_llLaterBytes += packet->size;
            // A first frame without a timestamp leaves llFrom unset, so nothing is measured and
            // the mean falls back to the later frames.
            if (llFrom != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE &&
                packet->pts >= llFrom && packet->pts < llTo) {
                ++m_llMeasuredFrames;
                m_llMeasuredBytes += packet->size;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return m_llFrames > 0;
}

double CSamplePackets::GetMeasuredFrameBytes() const {
    if (m_llMeasuredFrames > 0) {
        return static_cast<double>(m_llMeasuredBytes) / static_cast<double>(m_llMeasuredFrames);
    }
    if (m_llFrames > 1) {
        return static_cast<double>(m_llLaterBytes) / static_cast<double>(m_llFrames - 1);
    }
    return static_cast<double>(m_llFirstFrameBytes);
}
