/*
 * Keeps a mutex-guarded list of decoder descriptors and runs a decoder on a caller's context.
 * Register adds to the list, the finders search it in order of registration, and a descriptor goes
 * from there to Open. After that, Decode and Close reach the decoder through the context alone, so
 * they touch no shared list and take no lock.
 */
#include "media/decoder_registry.h"

#include <cstdlib>
#include <cstring>

CDecoderRegistry& CDecoderRegistry::GetInstance() {
    static CDecoderRegistry registry;
    return registry;
}

int CDecoderRegistry::Register(const CDecoderDescriptor& descriptor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CDecoderDescriptor* known : m_descriptors) {
        if (std::strcmp(known->m_name, descriptor.m_name) == 0) {
            return -1;
        }
    }
    // Only the address is stored, so the descriptor must stay alive for as long as the registry
    // may be searched.
    m_descriptors.push_back(&descriptor);
    return 0;
}

const CDecoderDescriptor* CDecoderRegistry::Find(AVCodecID codecId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CDecoderDescriptor* known : m_descriptors) {
        if (known->m_codecId == codecId) {
            return known;
        }
    }
    return nullptr;
}

const CDecoderDescriptor* CDecoderRegistry::FindByName(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CDecoderDescriptor* known : m_descriptors) {
        if (name == known->m_name) {
            return known;
        }
    }
    return nullptr;
}

int CDecoderRegistry::Open(CDecodingContext& context, const CDecoderDescriptor& descriptor) {
    // A context may be opened again without closing it: the earlier decoder gets its close call
    // and its state is freed before the pointers are overwritten.
    Close(context);
    // The private states are plain records that start out zero-filled.
    context.m_pPrivData = std::calloc(1, descriptor.m_privDataSize);
    if (context.m_pPrivData == nullptr) {
        return -1;
    }
    context.m_pDecoder = &descriptor;
    const int result = descriptor.m_init(context);
    if (result < 0) {
        // The decoder's close callback does not run after a failed init, so an init must release
        // whatever it took itself before it returns a negative result.
        std::free(context.m_pPrivData);
        context.m_pPrivData = nullptr;
        context.m_pDecoder = nullptr;
        return -1;
    }
    return result;
}

int CDecoderRegistry::Decode(CDecodingContext& context, CDecodedPicture& picture, int& pictureSize,
                             const uint8_t* packet, int packetSize) {
    if (context.m_pDecoder == nullptr) {
        return -1;
    }
    return context.m_pDecoder->m_decode(context, picture, pictureSize, packet, packetSize);
}

int CDecoderRegistry::Close(CDecodingContext& context) {
    if (context.m_pDecoder != nullptr) {
        context.m_pDecoder->m_close(context);
    }
    std::free(context.m_pPrivData);
    context.m_pPrivData = nullptr;
    context.m_pDecoder = nullptr;
    return 0;
}
