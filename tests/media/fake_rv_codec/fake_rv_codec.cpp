// A stand-in RealVideo codec library: records what the bridge passes and "decodes" a frame
// description into uniform planes of the size it names.
#include "fake_rv_codec.h"

#include "media/real_video_codec_api.h"

#include <cstring>

// Two steps are needed because ## does not expand its operands. With a prefix defined as RV, the
// outer macro expands it first and gives RVInit; pasting directly would give FAKE_RV_PREFIXInit.
#define FAKE_RV_JOIN2(a, b) a##b
#define FAKE_RV_JOIN(a, b) FAKE_RV_JOIN2(a, b)
#define FAKE_RV_ENTRY(name) FAKE_RV_JOIN(FAKE_RV_PREFIX, name)

namespace {
// Static storage starts as zeros, so Init and CustomMessage report 0 until a test sets other
// results.
FakeRvRecord g_record;
int g_instance; // its address is the codec handle
} // namespace

extern "C" {

__attribute__((visibility("default"))) FakeRvRecord* FakeRvGetRecord() {
    return &g_record;
}

__attribute__((visibility("default"))) int32_t FAKE_RV_ENTRY(Init)(RvInitParams* params,
                                                                   void** handle) {
    ++g_record.initCalls;
    // Copied as raw bytes, so the test can compare them after the caller's struct is gone, and
    // Transform can read the opened size back.
    std::memcpy(g_record.initParams, params, sizeof g_record.initParams);
    if (g_record.initResult >= 0) {
        *handle = &g_instance;
    }
    return g_record.initResult;
}

__attribute__((visibility("default"))) int32_t
FAKE_RV_ENTRY(CustomMessage)(RvCustomMessage* message, void*) {
    ++g_record.messageCalls;
    g_record.messageType = message->m_type;
    g_record.messageCount = message->m_count;
    // The values come in pairs, so a count of 3 stands for 6 entries. The copy stops at the 16
    // that the record can hold.
    for (uint32_t i = 0; i < 2 * message->m_count && i < 16; ++i) {
        g_record.messageValues[i] = message->m_values[i];
    }
    return g_record.messageResult;
}

__attribute__((visibility("default"))) int32_t
FAKE_RV_ENTRY(Transform)(const uint8_t* data, uint8_t* output, RvTransformIn* in,
                         RvTransformOut* out, void*) {
    // Recorded before any check, so a refused call is visible too. The pointers are stored as they
    // are and are valid no longer than the caller's buffers.
    ++g_record.transformCalls;
    g_record.transformLength = in->m_dataLength;
    g_record.transformSliceCount = in->m_sliceCount;
    g_record.transformSliceTable = in->m_sliceTable;
    g_record.transformData = data;
    g_record.transformTimestamp = in->m_timestamp;
    g_record.transformOutput = output;
    // A negative result set by the test comes first; data that is too short gives -1. The struct's
    // 7 bytes are padded to 8 for alignment, so 7 bytes of data are refused.
    if (g_record.transformResult < 0 || in->m_dataLength < sizeof(FakeRvFrame)) {
        return g_record.transformResult < 0 ? g_record.transformResult : -1;
    }
    FakeRvFrame frame;
    std::memcpy(&frame, data, sizeof frame);
    // Like a real codec, it never writes more than the frame size it was opened with; a larger
    // size is only reported.
    RvInitParams params;
    std::memcpy(&params, g_record.initParams, sizeof params);
    // The planes lie one after another. A 16x8 frame fills 128 bytes of y, then 32 of u from
    // offset 128 and 32 of v from offset 160. The areas are compared, not each side.
    const size_t luma = static_cast<size_t>(frame.width) * frame.height;
    if (luma <= static_cast<size_t>(params.m_width) * params.m_height) {
        std::memset(output, frame.y, luma);
        std::memset(output + luma, frame.u, luma / 4);
        std::memset(output + luma + luma / 4, frame.v, luma / 4);
    }
    out->m_width = frame.width;
    out->m_height = frame.height;
    return 0;
}

__attribute__((visibility("default"))) int32_t FAKE_RV_ENTRY(Free)(void* handle) {
    ++g_record.freeCalls;
    g_record.freedHandle = handle;
    return 0;
}

#ifndef FAKE_RV_NO_HIVE_MESSAGE
// Defining FAKE_RV_NO_HIVE_MESSAGE builds a library without this entry point.
__attribute__((visibility("default"))) int32_t FAKE_RV_ENTRY(HiveMessage)(void*, void*) {
    return 0;
}
#endif
}
