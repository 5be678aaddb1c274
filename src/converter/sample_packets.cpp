#include "converter/sample_packets.h"

extern "C" {
#include <libavformat/avformat.h>
}

bool CSamplePackets::Read(const std::string& path) {
    m_nFrames = 0;
    m_dFirstExcess = 0.0;
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    const int nOpen = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (nOpen < 0) {
        return false;
    }
    const int nStream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    long long llFirst = 0;
    long long llOthers = 0;
    AVPacket* packet = av_packet_alloc();
    while (nStream >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == nStream) {
            (m_nFrames == 0 ? llFirst : llOthers) += packet->size;
            ++m_nFrames;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    if (m_nFrames > 1) {
        m_dFirstExcess = static_cast<double>(llFirst) -
                         static_cast<double>(llOthers) / static_cast<double>(m_nFrames - 1);
    }
    return m_nFrames > 0;
}
