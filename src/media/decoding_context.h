// The state one of our own decoders (the RealVideo bridge) works on: the stream's parameters,
// the caller's frame-buffer callbacks and the open decoder's private state. Filled by whoever
// decodes; opened, fed and closed through CDecoderRegistry.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

struct CDecoderDescriptor;

// One decoded picture: plane pointers and line sizes, and the buffer the caller's get-buffer
// callback handed out for it (null while it holds none), which the decoder hands back through
// the release-buffer callback.
struct CDecodedPicture {
    uint8_t* m_data[4];
    int m_lineSize[4];
    void* m_pBuffer;
};

class CDecodingContext {
public:
    int m_width = 0;
    int m_height = 0;
    AVCodecID m_codecId = AV_CODEC_ID_NONE;
    uint32_t m_codecTag = 0;
    std::vector<uint8_t> m_extradata;
    // The time of the packet being decoded, in units of 100 ns.
    int64_t m_time100ns = 0;
    AVPixelFormat m_pixelFormat = AV_PIX_FMT_NONE;
    // Negative when no buffer can be had.
    std::function<int(CDecodingContext&, CDecodedPicture&)> m_getBuffer;
    std::function<void(CDecodingContext&, CDecodedPicture&)> m_releaseBuffer;

    // Set by CDecoderRegistry::Open, cleared by Close.
    const CDecoderDescriptor* m_pDecoder = nullptr;
    void* m_pPrivData = nullptr;
};
