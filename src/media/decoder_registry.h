// Decoders of our own that the probe counts as available beside libavcodec's, and the calls
// that open, feed and close them. The RealVideo bridge registers its descriptors here.
#pragma once

#include "media/decoding_context.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

struct CDecoderDescriptor {
    const char* m_name;
    AVMediaType m_mediaType;
    AVCodecID m_codecId;
    size_t m_privDataSize; // zero-filled private state handed to the callbacks
    // The init result: not negative on success.
    int (*m_init)(CDecodingContext& context);
    int (*m_close)(CDecodingContext& context);
    // Returns the bytes of the packet used, negative on failure.
    int (*m_decode)(CDecodingContext& context, CDecodedPicture& picture, int& pictureSize,
                    const uint8_t* packet, int packetSize);
    int m_capabilities;
};

class CDecoderRegistry {
public:
    // Draws into buffers obtained from the context's get-buffer callback.
    static constexpr int CAP_DR1 = 2;

    static CDecoderRegistry& GetInstance();

    // 0, or -1 when a decoder of that name is registered already.
    int Register(const CDecoderDescriptor& descriptor);
    const CDecoderDescriptor* Find(AVCodecID codecId) const;
    const CDecoderDescriptor* FindByName(const std::string& name) const;

    // Allocates the private state and runs the decoder's init; the init result, or -1 (the
    // context is then left closed).
    static int Open(CDecodingContext& context, const CDecoderDescriptor& descriptor);
    static int Decode(CDecodingContext& context, CDecodedPicture& picture, int& pictureSize,
                      const uint8_t* packet, int packetSize);
    // Runs the decoder's close and releases the private state; 0, also on a closed context.
    static int Close(CDecodingContext& context);

private:
    CDecoderRegistry() = default;

    mutable std::mutex m_mutex;
    std::vector<const CDecoderDescriptor*> m_descriptors;
};
